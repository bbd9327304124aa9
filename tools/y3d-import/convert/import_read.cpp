#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "tools/y3d-import/convert/import_scene.h"

const aiScene* readSourceScene(Assimp::Importer& importer, const std::string& path, std::string& error) {
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    const aiScene* scene = importer.ReadFile(
        path, aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices |
                  aiProcess_SortByPType | aiProcess_SplitLargeMeshes | aiProcess_ValidateDataStructure);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        error = importer.GetErrorString();
        if (error.empty()) error = scene && scene->mNumMeshes == 0 ? "the file holds no meshes" : "the file is incomplete";
        return nullptr;
    }
    return scene;
}
