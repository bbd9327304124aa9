// The one registry of textures, addressed by name from the script and by index from the
// effects and scene materials. Indices are positions and never change: entries are only
// appended (reloadTexture swaps an entry's texture in place), and all are removed
// together by deleteAllTextures. -1 means no texture.
//
// Image files are read through data access (data/ or the archive) into A8R8G8B8 managed
// textures with a full mip chain. Capture textures are render targets in the default pool,
// released and re-created around a device reset.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/d3d/d3d8.h"
#include "platform/d3dx/d3dx8tex.h"

struct ScriptFunction;

enum TextureKind : int {
    TEXTURE_FILE = 0,
    TEXTURE_WITH_ALPHA = 1,
    TEXTURE_CAPTURE = 2,
};

namespace TextureLibrary {

// The first entry named exactly `name` (bytes, case included), or -1.
int findTexture(const std::string& name);
// The existing entry of that name, else a newly loaded one; -1 on failure (with the message
// "Failed to load texture %s" or, in packed mode, "Failed to unpack %s").
int addTexture(const std::string& name);
// The colour image with the alpha channel taken from the blue channel of a second image.
int addAlphaTexture(const std::string& name, const std::string& alphaName);
// Development mode, after an edit of the entry's image file(s): loads them again into the
// same index, so layers and scene materials that hold the index draw the new texels. On
// failure (message as for loading) the entry keeps its old texture and false is returned;
// capture entries and indices out of range give false.
bool reloadTexture(int index);
// A render-target texture; "Failed to create capture texture" when the device cannot.
int addCaptureTexture(const std::string& name, int width, int height);

// Indices are -1 or values this library returned.
IDirect3DTexture8* textureAt(int index);
const D3DXIMAGE_INFO* imageInfoAt(int index);
void bindTexture(DWORD stage, int index);

// For tools and tests: the number of entries, and an entry's kind and name (-1 and an
// empty name when out of range).
int textureCount();
int textureKind(int index);
std::string textureName(int index);
// The alpha image's name of a TEXTURE_WITH_ALPHA entry, else empty.
std::string textureAlphaName(int index);

void releaseCaptureTextures();
void restoreCaptureTextures();
void deleteAllTextures();

// loadtexture, loadalphatexture, createcapturetexture.
std::span<const ScriptFunction> textureFunctions();

}  // namespace TextureLibrary
