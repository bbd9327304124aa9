#include "effects/scene/scene_load.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "effects/scene/scene_effect.h"
#include "resources/data/data_access.h"
#include "scene/y3d_reader.h"
#include "script/layers.h"
#include "script/show_state.h"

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

bool shownByALayer(const Y3dScene* scene) {
    for (std::size_t i = 0; i < layerCount(); ++i) {
        const Layer* layer = findLayer(static_cast<std::int32_t>(i));
        const auto* effect =
            layer ? static_cast<const SceneEffect*>(layer->effectOfKind(EFFECT_SCENE)) : nullptr;
        if (effect && effect->scene() == scene) return true;
    }
    return false;
}

}  // namespace

bool load(const std::string& name) {
    DataSource& data = showState().data;
    DataSource::DataBuffer bytes;
    if (!data.readAll(name, bytes)) {
        data.printReadFailed(name, DataSource::printSceneOpenFailed, true);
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
    if (!loaded || !data.folder()) {
        prepareScene(append(std::move(read)));
        return true;
    }
    // An edited file while a show is written: the new scene takes the old one's place. A
    // layer of this run that shows the old one keeps it; its file's change is seen by the
    // watcher, and the next run (with no layers yet) replaces it.
    if (!shownByALayer(loaded)) prepareScene(replace(loaded, std::move(read)));
    return true;
}

}  // namespace SceneList
