#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "tools/y3d-import/convert/import_scene.h"

namespace {

bool usable(const aiScene* scene, const Assimp::Importer& importer, std::string& error) {
    if (scene && !(scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) return true;
    error = importer.GetErrorString();
    if (error.empty()) error = scene && scene->mNumMeshes == 0 ? "the file holds no meshes" : "the file is incomplete";
    return false;
}

}  // namespace

// Two passes: the library's normal generation gives a vertex shared by faces the normal of
// one of them, and its smooth one rounds every edge; so meshes without normals get their
// corners apart between reading and the normal step, which then makes flat faces.
const aiScene* readSourceScene(Assimp::Importer& importer, const std::string& path, std::string& error) {
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (!usable(scene, importer, error)) return nullptr;
    // The importer owns the scene and its later steps change it in place; so does this one.
    auto* editable = const_cast<aiScene*>(scene);
    if (separateCorners(*editable)) editable->mFlags &= ~AI_SCENE_FLAGS_NON_VERBOSE_FORMAT;
    scene = importer.ApplyPostProcessing(aiProcess_GenNormals | aiProcess_JoinIdenticalVertices |
                                         aiProcess_SplitLargeMeshes | aiProcess_ValidateDataStructure);
    return usable(scene, importer, error) ? scene : nullptr;
}
