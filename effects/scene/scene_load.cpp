#include "effects/scene/scene_load.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "effects/scene/scene_effect.h"
#include "resources/data/data_access.h"
#include "scene/y3d_reader.h"
#include "script/layers.h"
#include "script/show_state.h"

void prepareScene(Y3dScene* scene, BufferRegistry& buffers, TextureLibrary& textures,
                  IDirect3DDevice8* device) {
    for (MeshNode* mesh : scene->meshes) mesh->prepareBuffers(scene, buffers, device);
    for (const auto& node : scene->nodes) {
        node->positionTrack.sortKeys();
        node->rotationTrack.accumulateRotations();
        node->scaleTrack.sortKeys();
    }
    scene->textures = &textures;
    for (const auto& material : scene->materials) resolveTextures(*material, textures, device);
}

namespace {

// FNV-1a over the file's bytes.
std::uint64_t digestOf(const unsigned char* bytes, std::size_t size) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

bool shownByALayer(const Show& show, const Y3dScene* scene) {
    for (const auto& layer : show.layers) {
        const auto* effect = static_cast<const SceneEffect*>(layer->effectOfKind(EFFECT_SCENE));
        if (effect && effect->scene() == scene) return true;
    }
    return false;
}

}  // namespace

bool loadScene(const std::string& name, Show& show) {
    DataSource& data = show.data;
    DataSource::DataBuffer bytes;
    if (!data.readAll(name, bytes)) {
        data.printReadFailed(name, &DataSource::printSceneOpenFailed, true);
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
    const Y3dScene* loaded = show.scenes.findByName(name);
    if (loaded && loaded->sourceDigest == digest) return true;
    read->name = name;
    read->sourceDigest = digest;
    if (!loaded || !data.folder()) {
        prepareScene(show.scenes.append(std::move(read)), show.buffers, show.textures, show.device);
        return true;
    }
    // An edited file while a show is written: the new scene takes the old one's place. A
    // layer of this run that shows the old one keeps it; its file's change is seen by the
    // watcher, and the next run (with no layers yet) replaces it.
    if (!shownByALayer(show, loaded))
        prepareScene(show.scenes.replace(loaded, std::move(read), show.buffers), show.buffers, show.textures,
                     show.device);
    return true;
}

