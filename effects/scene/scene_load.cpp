#include "effects/scene/scene_load.h"

#include <cstddef>
#include <cstdint>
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

namespace {

// FNV-1a over the file's bytes.
std::uint64_t digestOf(const unsigned char* bytes, std::size_t size) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace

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
    const std::uint64_t digest = digestOf(bytes.data(), bytes.size());
    bytes.reset();
    if (!reader.damage().empty())
        std::printf("Scene %s is damaged: %s\n", name.c_str(), reader.damage().c_str());
    // Lookups by name find the first scene of a name, so a second copy of the same bytes
    // could never be drawn; without this every run of the script (each reload while a show
    // is being written) would add one.
    const Y3dScene* loaded = findByName(name);
    if (loaded && loaded->sourceDigest == digest) return true;
    read->name = name;
    read->sourceDigest = digest;
    prepareScene(append(std::move(read)));
    return true;
}

}  // namespace SceneList
