#include "effects/scene/scene_load.h"

#include <cstdio>

#include "resources/data/data_access.h"
#include "scene/y3d_reader.h"

namespace SceneList {

void prepareScene(Y3dScene* scene) {
    for (MeshNode* mesh : scene->meshes) mesh->prepareBuffers(scene);
    for (const auto& node : scene->nodes) {
        node->positionTrack.sortKeys();
        node->rotationTrack.accumulateRotations();
        node->scaleTrack.sortKeys();
    }
    for (const auto& material : scene->materials) resolveTextures(*material);
}

bool load(const std::string& name) {
    DataSource::DataBuffer bytes;
    if (!DataSource::readAll(name, bytes)) {
        if (DataSource::developmentMode())
            DataSource::printSceneOpenFailed(DataSource::dataPath(name));
        else
            DataSource::printUnpackFailed(name);
        return false;
    }
    Y3dReader reader;
    std::unique_ptr<Y3dScene> read = reader.read(bytes.data(), bytes.size());
    bytes.reset();
    if (!reader.damage().empty())
        std::printf("Scene %s is damaged: %s\n", name.c_str(), reader.damage().c_str());
    read->name = name;
    prepareScene(append(std::move(read)));
    return true;
}

}  // namespace SceneList
