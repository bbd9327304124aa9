#include "scene/scene_list.h"

#include <vector>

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

Y3dScene* findByName(const std::string& name) {
    for (const auto& scene : list())
        if (scene->name == name) return scene.get();
    return nullptr;
}

std::span<const std::unique_ptr<Y3dScene>> scenes() { return list(); }

void forgetBuffers() {
    for (const auto& scene : list()) {
        for (MeshNode* mesh : scene->meshes) {
            mesh->vertexBuffer = nullptr;
            mesh->buffersReady = false;
            for (FaceGroup& group : mesh->groups) group.indexBuffer = nullptr;
        }
    }
}

void prepareAllBuffers() {
    for (const auto& scene : list())
        for (MeshNode* mesh : scene->meshes) mesh->prepareBuffers(scene.get());
}

void clear() { list().clear(); }

}  // namespace SceneList
