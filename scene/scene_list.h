// The process-wide list of loaded scenes. Scenes are only appended and live until the
// program ends; a name loaded twice gives two independent scenes and lookups find the first.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "scene/scene_graph.h"

namespace SceneList {

// Takes ownership; returns the scene.
Y3dScene* append(std::unique_ptr<Y3dScene> scene);
// The first scene, in load order, named exactly `name` (bytes, case included), or null.
Y3dScene* findByName(const std::string& name);
std::span<const std::unique_ptr<Y3dScene>> scenes();

// Forgets every scene's device buffers after the buffer registry released them all (their
// pointers would dangle): the meshes stop drawing until prepareAllBuffers runs again.
void forgetBuffers();
// prepareBuffers on every mesh of every scene (after forgetBuffers, on a new device).
void prepareAllBuffers();

// For tests: destroys every scene.
void clear();

}  // namespace SceneList
