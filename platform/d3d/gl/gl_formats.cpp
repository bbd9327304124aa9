#include "platform/d3d/gl/gl_formats.h"

namespace glb {

bool textureFormat(D3DFORMAT f, TextureFormat* out) {
    if constexpr (api::kEs) {
        // ES takes no BGRA: the texels are turned into R, G, B, A order as they are uploaded.
        using api::PixelConvert;
        switch (f) {
            case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, PixelConvert::Bgra8ToRgba8}; return true;
            case D3DFMT_X8R8G8B8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, PixelConvert::Bgrx8ToRgba8}; return true;
            case D3DFMT_R5G6B5: *out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
            case D3DFMT_A4R4G4B4: *out = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, PixelConvert::Argb4ToRgba4}; return true;
            case D3DFMT_A1R5G5B5: *out = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, PixelConvert::Argb1555ToRgba5551}; return true;
            case D3DFMT_X1R5G5B5: *out = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, PixelConvert::Xrgb1555ToRgba5551}; return true;
            default: return false;
        }
    }
    switch (f) {
        // 0xAARRGGBB little-endian is the byte order B, G, R, A.
        case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4}; return true;
        case D3DFMT_X8R8G8B8: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4}; return true;
        // Red in the top five bits, blue in the lowest five.
        case D3DFMT_R5G6B5: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
        // 0xARGB in 16 bits: blue in the lowest nibble (bits) and alpha in the top one.
        case D3DFMT_A4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2}; return true;
        case D3DFMT_A1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}; return true;
        case D3DFMT_X1R5G5B5: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}; return true;
        default: return false;
    }
}

bool backBufferFormat(D3DFORMAT f, GLenum* internalFormat) {
    switch (f) {
        case D3DFMT_A8R8G8B8: *internalFormat = GL_RGBA8; return true;
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5: *internalFormat = GL_RGB8; return true;
        default: return false;
    }
}

bool depthFormat(D3DFORMAT f, GLenum* internalFormat, bool* hasStencil) {
    switch (f) {
        case D3DFMT_D16: *internalFormat = GL_DEPTH_COMPONENT16; *hasStencil = false; return true;
        case D3DFMT_D24X8: *internalFormat = GL_DEPTH_COMPONENT24; *hasStencil = false; return true;
        case D3DFMT_D24S8: *internalFormat = GL_DEPTH24_STENCIL8; *hasStencil = true; return true;
        case D3DFMT_D32: *internalFormat = GL_DEPTH_COMPONENT32F; *hasStencil = false; return true;
        default: return false;
    }
}

}  // namespace glb
