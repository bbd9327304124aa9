/*
 * Owns the loaded scenes in load order and keeps their device objects in step with the device.
 * When the device goes, forgetDeviceObjects must run before restoreDeviceObjects, because
 * preparing a mesh first releases whatever buffer it still points to.
 */
#include "scene/scene_list.h"

#include <vector>

#include "resources/buffers/buffer_registry.h"

Y3dScene* SceneList::append(std::unique_ptr<Y3dScene> scene) {
    scenes_.push_back(std::move(scene));
    return scenes_.back().get();
}

Y3dScene* SceneList::replace(const Y3dScene* old, std::unique_ptr<Y3dScene> scene,
                             BufferRegistry& buffers) {
    for (auto& slot : scenes_) {
        if (slot.get() != old) continue;
        // Destroying a scene does not release its buffers, since meshes and groups hold plain
        // pointers, so this must come before the slot is overwritten.
        for (MeshNode* mesh : slot->meshes) {
            buffers.releaseVertexBuffer(mesh->vertexBuffer);
            mesh->vertexBuffer = nullptr;
            for (FaceGroup& group : mesh->groups) {
                buffers.releaseIndexBuffer(group.indexBuffer);
                group.indexBuffer = nullptr;
            }
        }
        // Reusing the slot keeps the scene's rank in load order, which decides what findByName
        // returns among equal names.
        slot = std::move(scene);
        return slot.get();
    }
    return append(std::move(scene));
}

Y3dScene* SceneList::findByName(const std::string& name) const {
    for (const auto& scene : scenes_)
        if (scene->name == name) return scene.get();
    return nullptr;
}

void SceneList::forgetDeviceObjects() {
    for (const auto& scene : scenes_) {
        for (MeshNode* mesh : scene->meshes) {
            // Only the pointers are dropped: the registry has already released the buffers, and a
            // second release would touch dead objects.
            mesh->vertexBuffer = nullptr;
            mesh->buffersReady = false;
            mesh->lastMorphTime = -1.0f;
            for (FaceGroup& group : mesh->groups) group.indexBuffer = nullptr;
        }
        for (const auto& material : scene->materials)
            for (TextureSlot& slot : material->maps) slot.texture = -1;
    }
}

void SceneList::restoreDeviceObjects(BufferRegistry& buffers, TextureLibrary& textures,
                                     IDirect3DDevice8* device) {
    for (const auto& scene : scenes_) {
        for (MeshNode* mesh : scene->meshes) mesh->prepareBuffers(scene.get(), buffers, device);
        scene->textures = &textures;
        for (const auto& material : scene->materials) resolveTextures(*material, textures, device);
    }
}

