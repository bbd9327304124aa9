// A show's loaded scenes. Scenes are appended and live as long as the show, unless a reload
// replaces one in place; lookups find the first scene of a name (loading an unchanged file
// again adds none).
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "scene/scene_graph.h"

class SceneList {
public:
    // Takes ownership; returns the scene.
    Y3dScene* append(std::unique_ptr<Y3dScene> scene);
    // Puts `scene` in the place of `old` (appends it when `old` is not in the list) and
    // destroys `old` after releasing its meshes' buffers through `buffers`; nothing may hold
    // `old` any more. Returns the new scene.
    Y3dScene* replace(const Y3dScene* old, std::unique_ptr<Y3dScene> scene,
                      BufferRegistry& buffers);
    // The first scene, in load order, named exactly `name` (bytes, case included), or null.
    Y3dScene* findByName(const std::string& name) const;
    std::span<const std::unique_ptr<Y3dScene>> scenes() const { return scenes_; }

    // After the buffer registry released every buffer and the texture library was emptied
    // (the device objects deleted): forgets the scenes' buffers and texture indices, which
    // would dangle, so the meshes stop drawing.
    void forgetDeviceObjects();
    // On a (new) device: every mesh's buffers (through `buffers`) and every material's
    // textures (through `textures`) again.
    void restoreDeviceObjects(BufferRegistry& buffers, TextureLibrary& textures,
                              IDirect3DDevice8* device);

    // Destroys every scene.
    void clear() { scenes_.clear(); }

private:
    std::vector<std::unique_ptr<Y3dScene>> scenes_;
};
