// How the formats of the device's table are stored in GL.
#pragma once
#include "platform/d3d/gl/gl_api.h"

#include "platform/d3d/device_formats.h"

namespace glb {

struct TextureFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    UINT bytesPerPixel;
    api::PixelConvert convert = api::PixelConvert::None;  // on the way to GL
};

// Storage of every texture format of the table; false for every other. Formats without
// alpha are kept without alpha, so that texture alpha reads as 1 there as on the platform.
bool textureFormat(D3DFORMAT f, TextureFormat* out);

// Back-buffer and display formats the device can draw into. Formats without alpha are kept
// without alpha, so that destination alpha reads as 1 there as on the platform.
bool backBufferFormat(D3DFORMAT f, GLenum* internalFormat);

// Depth-stencil formats: D16, D24X8, D24S8 and D32.
bool depthFormat(D3DFORMAT f, GLenum* internalFormat, bool* hasStencil);

}  // namespace glb
