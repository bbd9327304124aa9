// A show's textures, addressed by name from the script and by index from the effects and
// scene materials. Indices are positions and never change: entries are only appended
// (reloadTexture swaps an entry's texture in place), and all are removed together by
// deleteAllTextures. -1 means no texture.
//
// Image files are read through data access (data/ or the archive) into A8R8G8B8 managed
// textures with a full mip chain. Capture textures are render targets in the default pool,
// each with a depth surface of its own size (in the device's depth format; none when the
// device has no depth buffer), both released and re-created around a device reset.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/d3d/d3d8.h"
#include "platform/d3dx/d3dx8tex.h"

class DataSource;
struct ScriptFunction;

enum TextureKind : int {
    TEXTURE_FILE = 0,
    TEXTURE_WITH_ALPHA = 1,
    TEXTURE_CAPTURE = 2,
};

class TextureLibrary {
public:
    // Image files are read through `data`, which must outlive the library.
    explicit TextureLibrary(DataSource& data);
    // Releases every texture still held.
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // The first entry named exactly `name` (bytes, case included), or -1.
    int findTexture(const std::string& name) const;
    // The existing entry of that name, else a newly loaded one on `device`; -1 on failure
    // (with the message "Failed to load texture %s" or, in packed mode, "Failed to unpack %s").
    int addTexture(IDirect3DDevice8* device, const std::string& name);
    // The colour image with the alpha channel taken from the blue channel of a second image.
    int addAlphaTexture(IDirect3DDevice8* device, const std::string& name,
                        const std::string& alphaName);
    // Development mode, after an edit of the entry's image file(s): loads them again into the
    // same index, so layers and scene materials that hold the index draw the new texels. On
    // failure (message as for loading) the entry keeps its old texture and false is returned;
    // capture entries and indices out of range give false.
    bool reloadTexture(IDirect3DDevice8* device, int index);
    // A render-target texture; "Failed to create capture texture" when the device cannot.
    int addCaptureTexture(IDirect3DDevice8* device, const std::string& name, int width,
                          int height);

    // Indices are -1 or values this library returned.
    IDirect3DTexture8* textureAt(int index) const;
    const D3DXIMAGE_INFO* imageInfoAt(int index) const;
    // A capture entry's depth surface (null for other entries, while released, or when the
    // device made none).
    IDirect3DSurface8* captureDepthAt(int index) const;
    void bindTexture(IDirect3DDevice8* device, DWORD stage, int index) const;

    // For tools and tests: the number of entries, and an entry's kind and name (-1 and an
    // empty name when out of range).
    int textureCount() const;
    int textureKind(int index) const;
    std::string textureName(int index) const;
    // The alpha image's name of a TEXTURE_WITH_ALPHA entry, else empty.
    std::string textureAlphaName(int index) const;

    void releaseCaptureTextures();
    void restoreCaptureTextures(IDirect3DDevice8* device);
    void deleteAllTextures();

    // loadtexture, loadalphatexture, createcapturetexture, on the show of the state.
    static std::span<const ScriptFunction> textureFunctions();

private:
    struct Entry;
    Entry* entry(int index) const;
    int append(int kind, IDirect3DTexture8* texture, const D3DXIMAGE_INFO& info,
               const std::string& name);

    DataSource& data_;
    std::vector<std::unique_ptr<Entry>> entries_;
};
