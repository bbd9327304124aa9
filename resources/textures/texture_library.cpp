/*
 * Keeps named textures in a growing list and hands out their positions as indices. The add methods
 * look the name up first and load or create a texture only when it is new, so a name keeps one
 * index. Lookups by index go through entry, which turns a bad index into null, and the accessors
 * turn that null into an empty answer. Capture entries outlive their device objects:
 * releaseCaptureTextures drops the objects and restoreCaptureTextures rebuilds them from the
 * stored size under the same indices.
 */
#include "resources/textures/texture_library.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/d3dx/d3dx8.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_loading.h"

using namespace textures;

// The list holds entries through unique_ptr, so an Entry pointer stays good while the list grows.
// Destroying an entry does not release its Direct3D objects; deleteAllTextures does that before it
// drops the entry.
struct TextureLibrary::Entry {
    int kind = TEXTURE_FILE;
    IDirect3DTexture8* texture = nullptr;  // one reference; null while a capture is released
    IDirect3DSurface8* depth = nullptr;    // a capture's depth surface, made and released with it
    // For an image file this is what D3DX reports about the source image; for a capture it is the
    // requested size, which restoreCaptureTextures reads back.
    D3DXIMAGE_INFO imageInfo{};
    std::string name;
    std::string alphaName;  // the second image of a TEXTURE_WITH_ALPHA entry
};

TextureLibrary::TextureLibrary(DataSource& data) : data_(data) {}

TextureLibrary::~TextureLibrary() { deleteAllTextures(); }

TextureLibrary::Entry* TextureLibrary::entry(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
    return entries_[static_cast<std::size_t>(index)].get();
}

// Takes over the caller's reference to the texture without adding one. Names are not compared
// here, so callers run findTexture first. The index is the size after the push less one: the third
// entry gets 2.
int TextureLibrary::append(int kind, IDirect3DTexture8* texture, const D3DXIMAGE_INFO& info,
                           const std::string& name) {
    auto e = std::make_unique<Entry>();
    e->kind = kind;
    e->texture = texture;
    e->imageInfo = info;
    e->name = name;
    entries_.push_back(std::move(e));
    return static_cast<int>(entries_.size() - 1);
}

int TextureLibrary::findTexture(const std::string& name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->name == name) return static_cast<int>(i);
    return -1;
}

int TextureLibrary::addTexture(IDirect3DDevice8* device, const std::string& name) {
    const int existing = findTexture(name);
    // The name alone decides: an entry of any kind that already has it is returned as it is.
    if (existing >= 0) return existing;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = loadImageTexture(device, data_, name, nullptr, &info);
    // A failed load adds no entry, so a later call with the same name tries again.
    if (!texture) return -1;
    return append(TEXTURE_FILE, texture, info, name);
}

namespace {

// The colour image merged with the blue channel of the alpha image; null on failure.
IDirect3DTexture8* loadAlphaTexture(IDirect3DDevice8* device, DataSource& data,
                                    const std::string& name, const std::string& alphaName,
                                    D3DXIMAGE_INFO* infoOut) {
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* colour = loadImageTexture(device, data, name, nullptr, &info);
    if (!colour) return nullptr;
    // The alpha image is scaled to the colour image's dimensions so that texels at the same
    // position belong together: a 64x64 alpha for a 256x128 colour image is loaded at 256x128.
    const ImageSize size{info.Width, info.Height};
    IDirect3DTexture8* alpha = loadImageTexture(device, data, alphaName, &size, nullptr);
    if (!alpha) {
        colour->Release();
        return nullptr;
    }
    const bool combined = copyAlphaChannel(colour, alpha);
    alpha->Release();
    // The merge may have changed some levels before it failed, so the colour texture is given up
    // whole.
    if (!combined) {
        colour->Release();
        return nullptr;
    }
    *infoOut = info;
    return colour;
}

}  // namespace

int TextureLibrary::addAlphaTexture(IDirect3DDevice8* device, const std::string& name,
                                    const std::string& alphaName) {
    const int existing = findTexture(name);
    if (existing >= 0) return existing;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = loadAlphaTexture(device, data_, name, alphaName, &info);
    if (!texture) return -1;
    const int index = append(TEXTURE_WITH_ALPHA, texture, info, name);
    // Kept so that reloadTexture can repeat the merge from both images.
    entry(index)->alphaName = alphaName;
    return index;
}

bool TextureLibrary::reloadTexture(IDirect3DDevice8* device, int index) {
    Entry* e = entry(index);
    if (!e || e->kind == TEXTURE_CAPTURE) return false;
    // Loading goes into locals first, and the entry is touched only once the new texture exists.
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = e->kind == TEXTURE_WITH_ALPHA
                                     ? loadAlphaTexture(device, data_, e->name, e->alphaName, &info)
                                     : loadImageTexture(device, data_, e->name, nullptr, &info);
    if (!texture) return false;
    // Stages may still hold the old texture; the device keeps its own reference.
    safeRelease(e->texture);
    e->texture = texture;
    e->imageInfo = info;
    return true;
}

int TextureLibrary::addCaptureTexture(IDirect3DDevice8* device, const std::string& name,
                                      int width, int height) {
    const int existing = findTexture(name);
    if (existing >= 0) return existing;
    IDirect3DTexture8* texture = createRenderTargetTexture(device, width, height);
    if (!texture) {
        std::printf("Failed to create capture texture\n");
        return -1;
    }
    // There is no image file to describe a capture, so its size and format are filled in by hand.
    D3DXIMAGE_INFO info{};
    info.Width = static_cast<UINT>(width);
    info.Height = static_cast<UINT>(height);
    info.Format = D3DFMT_A8R8G8B8;
    const int index = append(TEXTURE_CAPTURE, texture, info, name);
    // The depth surface may come back null; the entry is kept all the same, and captureDepthAt
    // then returns null.
    entry(index)->depth = createRenderTargetDepth(device, width, height);
    return index;
}

// The pointer is borrowed: no reference is added, so it must not be used after the entry's texture
// is released or reloaded.
IDirect3DTexture8* TextureLibrary::textureAt(int index) const {
    const Entry* e = entry(index);
    return e ? e->texture : nullptr;
}

IDirect3DSurface8* TextureLibrary::captureDepthAt(int index) const {
    const Entry* e = entry(index);
    return e ? e->depth : nullptr;
}

const D3DXIMAGE_INFO* TextureLibrary::imageInfoAt(int index) const {
    const Entry* e = entry(index);
    return e ? &e->imageInfo : nullptr;
}

// An index without a texture, such as -1 or a released capture, clears the stage.
void TextureLibrary::bindTexture(IDirect3DDevice8* device, DWORD stage, int index) const {
    if (device) device->SetTexture(stage, textureAt(index));
}

int TextureLibrary::textureCount() const { return static_cast<int>(entries_.size()); }

int TextureLibrary::textureKind(int index) const {
    const Entry* e = entry(index);
    return e ? e->kind : -1;
}

std::string TextureLibrary::textureName(int index) const {
    const Entry* e = entry(index);
    return e ? e->name : std::string();
}

std::string TextureLibrary::textureAlphaName(int index) const {
    const Entry* e = entry(index);
    return e ? e->alphaName : std::string();
}

// Must run before a device reset, which fails while default-pool resources exist. Textures from
// image files are in the managed pool, survive the reset and are skipped.
void TextureLibrary::releaseCaptureTextures() {
    for (auto& e : entries_) {
        if (e->kind != TEXTURE_CAPTURE) continue;
        safeRelease(e->texture);
        safeRelease(e->depth);
    }
}

void TextureLibrary::restoreCaptureTextures(IDirect3DDevice8* device) {
    for (auto& e : entries_) {
        // A capture that still has its texture is left alone, so a repeated call creates nothing
        // twice.
        if (e->kind != TEXTURE_CAPTURE || e->texture) continue;
        const int width = static_cast<int>(e->imageInfo.Width);
        const int height = static_cast<int>(e->imageInfo.Height);
        e->texture = createRenderTargetTexture(device, width, height);
        // When the texture cannot be made both pointers stay null, and the next call tries this
        // entry again.
        if (e->texture) e->depth = createRenderTargetDepth(device, width, height);
    }
}

// Indices handed out earlier are void after this, since new entries count from 0 again.
void TextureLibrary::deleteAllTextures() {
    for (auto& e : entries_) {
        safeRelease(e->texture);
        safeRelease(e->depth);
        e.reset();
    }
    entries_.clear();
}
