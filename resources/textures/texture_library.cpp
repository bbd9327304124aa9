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
    IDirect3DSurface8* depth = nullptr;    // a capture's depth surface, made and released with it
    D3DXIMAGE_INFO imageInfo{};
    std::string name;
    std::string alphaName;  // the second image of a TEXTURE_WITH_ALPHA entry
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

// The colour image merged with the blue channel of the alpha image; null on failure.
static IDirect3DTexture8* loadAlphaTexture(const std::string& name, const std::string& alphaName,
                                           D3DXIMAGE_INFO* infoOut) {
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* colour = loadImageTexture(name, nullptr, &info);
    if (!colour) return nullptr;
    const ImageSize size{info.Width, info.Height};
    IDirect3DTexture8* alpha = loadImageTexture(alphaName, &size, nullptr);
    if (!alpha) {
        colour->Release();
        return nullptr;
    }
    const bool combined = copyAlphaChannel(colour, alpha);
    alpha->Release();
    if (!combined) {
        colour->Release();
        return nullptr;
    }
    *infoOut = info;
    return colour;
}

int addAlphaTexture(const std::string& name, const std::string& alphaName) {
    const int existing = findTexture(name);
    if (existing >= 0) return existing;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = loadAlphaTexture(name, alphaName, &info);
    if (!texture) return -1;
    const int index = append(TEXTURE_WITH_ALPHA, texture, info, name);
    entry(index)->alphaName = alphaName;
    return index;
}

bool reloadTexture(int index) {
    TextureEntry* e = entry(index);
    if (!e || e->kind == TEXTURE_CAPTURE) return false;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = e->kind == TEXTURE_WITH_ALPHA
                                     ? loadAlphaTexture(e->name, e->alphaName, &info)
                                     : loadImageTexture(e->name, nullptr, &info);
    if (!texture) return false;
    // Stages may still hold the old texture; the device keeps its own reference.
    safeRelease(e->texture);
    e->texture = texture;
    e->imageInfo = info;
    return true;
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
    const int index = append(TEXTURE_CAPTURE, texture, info, name);
    entry(index)->depth = createRenderTargetDepth(width, height);
    return index;
}

IDirect3DTexture8* textureAt(int index) {
    const TextureEntry* e = entry(index);
    return e ? e->texture : nullptr;
}

IDirect3DSurface8* captureDepthAt(int index) {
    const TextureEntry* e = entry(index);
    return e ? e->depth : nullptr;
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

std::string textureAlphaName(int index) {
    const TextureEntry* e = entry(index);
    return e ? e->alphaName : std::string();
}

void releaseCaptureTextures() {
    for (auto& e : entries()) {
        if (e->kind != TEXTURE_CAPTURE) continue;
        safeRelease(e->texture);
        safeRelease(e->depth);
    }
}

void restoreCaptureTextures() {
    for (auto& e : entries()) {
        if (e->kind != TEXTURE_CAPTURE || e->texture) continue;
        const int width = static_cast<int>(e->imageInfo.Width);
        const int height = static_cast<int>(e->imageInfo.Height);
        e->texture = createRenderTargetTexture(width, height);
        if (e->texture) e->depth = createRenderTargetDepth(width, height);
    }
}

void deleteAllTextures() {
    for (auto& e : entries()) {
        safeRelease(e->texture);
        safeRelease(e->depth);
        e.reset();
    }
    entries().clear();
}

}  // namespace TextureLibrary
