#include "resources/textures/texture_library.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/d3dx/d3dx8.h"
#include "resources/buffers/current_device.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_loading.h"

namespace TextureLibrary {
namespace {

struct TextureEntry {
    int kind = TEXTURE_FILE;
    IDirect3DTexture8* texture = nullptr;  // one reference; null while a capture is released
    D3DXIMAGE_INFO imageInfo{};
    std::string name;
};

std::vector<std::unique_ptr<TextureEntry>>& entries() {
    static std::vector<std::unique_ptr<TextureEntry>> list;
    return list;
}

TextureEntry* entry(int index) {
    auto& list = entries();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

int append(int kind, IDirect3DTexture8* texture, const D3DXIMAGE_INFO& info,
           const std::string& name) {
    auto e = std::make_unique<TextureEntry>();
    e->kind = kind;
    e->texture = texture;
    e->imageInfo = info;
    e->name = name;
    entries().push_back(std::move(e));
    return static_cast<int>(entries().size() - 1);
}

}  // namespace

int findTexture(const std::string& name) {
    const auto& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name) return static_cast<int>(i);
    return -1;
}

int addTexture(const std::string& name) {
    const int existing = findTexture(name);
    if (existing >= 0) return existing;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = loadImageTexture(name, nullptr, &info);
    if (!texture) return -1;
    return append(TEXTURE_FILE, texture, info, name);
}

int addAlphaTexture(const std::string& name, const std::string& alphaName) {
    const int existing = findTexture(name);
    if (existing >= 0) return existing;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* colour = loadImageTexture(name, nullptr, &info);
    if (!colour) return -1;
    const ImageSize size{info.Width, info.Height};
    IDirect3DTexture8* alpha = loadImageTexture(alphaName, &size, nullptr);
    if (!alpha) {
        colour->Release();
        return -1;
    }
    const bool combined = copyAlphaChannel(colour, alpha);
    alpha->Release();
    if (!combined) {
        colour->Release();
        return -1;
    }
    return append(TEXTURE_WITH_ALPHA, colour, info, name);
}

int addCaptureTexture(const std::string& name, int width, int height) {
    const int existing = findTexture(name);
    if (existing >= 0) return existing;
    IDirect3DTexture8* texture = createRenderTargetTexture(width, height);
    if (!texture) {
        std::printf("Failed to create capture texture\n");
        return -1;
    }
    D3DXIMAGE_INFO info{};
    info.Width = static_cast<UINT>(width);
    info.Height = static_cast<UINT>(height);
    info.Format = D3DFMT_A8R8G8B8;
    return append(TEXTURE_CAPTURE, texture, info, name);
}

IDirect3DTexture8* textureAt(int index) {
    const TextureEntry* e = entry(index);
    return e ? e->texture : nullptr;
}

const D3DXIMAGE_INFO* imageInfoAt(int index) {
    const TextureEntry* e = entry(index);
    return e ? &e->imageInfo : nullptr;
}

void bindTexture(DWORD stage, int index) {
    if (IDirect3DDevice8* device = currentDevice()) device->SetTexture(stage, textureAt(index));
}

int textureCount() { return static_cast<int>(entries().size()); }

int textureKind(int index) {
    const TextureEntry* e = entry(index);
    return e ? e->kind : -1;
}

std::string textureName(int index) {
    const TextureEntry* e = entry(index);
    return e ? e->name : std::string();
}

void releaseCaptureTextures() {
    for (auto& e : entries())
        if (e->kind == TEXTURE_CAPTURE) safeRelease(e->texture);
}

void restoreCaptureTextures() {
    for (auto& e : entries()) {
        if (e->kind == TEXTURE_CAPTURE && !e->texture)
            e->texture = createRenderTargetTexture(static_cast<int>(e->imageInfo.Width),
                                                   static_cast<int>(e->imageInfo.Height));
    }
}

void deleteAllTextures() {
    for (auto& e : entries()) {
        safeRelease(e->texture);
        e.reset();
    }
    entries().clear();
}

}  // namespace TextureLibrary
