#include "scene/scene_list.h"

#include <vector>

#include "resources/buffers/buffer_registry.h"

namespace SceneList {
namespace {

std::vector<std::unique_ptr<Y3dScene>>& list() {
    static std::vector<std::unique_ptr<Y3dScene>> scenes;
    return scenes;
}

}  // namespace

Y3dScene* append(std::unique_ptr<Y3dScene> scene) {
    list().push_back(std::move(scene));
    return list().back().get();
}

Y3dScene* replace(const Y3dScene* old, std::unique_ptr<Y3dScene> scene, BufferRegistry& buffers) {
    for (auto& slot : list()) {
        if (slot.get() != old) continue;
        for (MeshNode* mesh : slot->meshes) {
            buffers.releaseVertexBuffer(mesh->vertexBuffer);
            mesh->vertexBuffer = nullptr;
            for (FaceGroup& group : mesh->groups) {
                buffers.releaseIndexBuffer(group.indexBuffer);
                group.indexBuffer = nullptr;
            }
        }
        slot = std::move(scene);
        return slot.get();
    }
    return append(std::move(scene));
}

Y3dScene* findByName(const std::string& name) {
    for (const auto& scene : list())
        if (scene->name == name) return scene.get();
    return nullptr;
}

std::span<const std::unique_ptr<Y3dScene>> scenes() { return list(); }

void forgetDeviceObjects() {
    for (const auto& scene : list()) {
        for (MeshNode* mesh : scene->meshes) {
            mesh->vertexBuffer = nullptr;
            mesh->buffersReady = false;
            mesh->lastMorphTime = -1.0f;
            for (FaceGroup& group : mesh->groups) group.indexBuffer = nullptr;
        }
        for (const auto& material : scene->materials)
            for (TextureSlot& slot : material->maps) slot.texture = -1;
    }
}

void restoreDeviceObjects(BufferRegistry& buffers, TextureLibrary& textures,
                          IDirect3DDevice8* device) {
    for (const auto& scene : list()) {
        for (MeshNode* mesh : scene->meshes) mesh->prepareBuffers(scene.get(), buffers, device);
        scene->textures = &textures;
        for (const auto& material : scene->materials) resolveTextures(*material, textures, device);
    }
}

void clear() { list().clear(); }

}  // namespace SceneList
