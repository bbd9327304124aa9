// Which formats the OpenGL device accepts and how they are stored in GL.
#pragma once
#include <epoxy/gl.h>

#include "platform/d3d/d3d8types.h"

namespace glb {

struct TextureFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    UINT bytesPerPixel;
};

// Formats a texture may have: A8R8G8B8 and A4R4G4B4. False for every other.
bool textureFormat(D3DFORMAT f, TextureFormat* out);

// Back-buffer and display formats the device can draw into. Formats without alpha are kept
// without alpha, so that destination alpha reads as 1 there as on the platform.
bool backBufferFormat(D3DFORMAT f, GLenum* internalFormat);
bool isDisplayFormat(D3DFORMAT f);

// Depth-stencil formats: D16, D24X8, D24S8 and D32.
bool depthFormat(D3DFORMAT f, GLenum* internalFormat, bool* hasStencil);

UINT formatBytes(D3DFORMAT f);

}  // namespace glb
