// Creating the textures the library holds: image files through data access, the alpha merge,
// and render targets.
#pragma once
#include <string>

#include "platform/d3d/d3d8.h"

class DataSource;
struct D3DXIMAGE_INFO;

namespace textures {

struct ImageSize {
    UINT width, height;
};

// Loads the image `name` (data/ in development mode, the archive member in packed mode) into
// a managed A8R8G8B8 texture with a full mip chain, at the image's own size (size null, the
// source info filled in) or at `size`. Prints the failure message and returns null on failure.
IDirect3DTexture8* loadImageTexture(IDirect3DDevice8* device, DataSource& data,
                                    const std::string& name, const ImageSize* size,
                                    D3DXIMAGE_INFO* info);

// Every level of `colour` takes as alpha the low byte (blue) of the texel of `alpha` at the
// same position. False when the two textures' levels do not match or cannot be locked.
bool copyAlphaChannel(IDirect3DTexture8* colour, IDirect3DTexture8* alpha);

// A one-level A8R8G8B8 render-target texture in the default pool on `device`, or null when
// there is no device or it cannot render into such a texture.
IDirect3DTexture8* createRenderTargetTexture(IDirect3DDevice8* device, int width, int height);
// A depth-stencil surface of that size in the format of the device's own depth buffer, for
// drawing into a render-target texture of the same size; null when the device has no depth
// buffer or cannot make one that large.
IDirect3DSurface8* createRenderTargetDepth(IDirect3DDevice8* device, int width, int height);

}  // namespace textures
