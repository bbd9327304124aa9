/*
 * Hides the differences between desktop GL and WebGL 2, chosen at compile time by the Emscripten
 * macro or kEs. Texels go up through uploadPixels, converted where the format needs it, and come
 * back through readPixelsBgra. Nothing here makes a context current or binds an object, so callers
 * must do both first.
 */
#include "platform/d3d/gl/gl_api.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/d3d/gl/gl_call.h"

namespace glb::api {

#ifdef __EMSCRIPTEN__
bool hasResetNotification() { return false; }  // a lost WebGL context is an event of the page
bool hasClipControl() { return false; }
#else
bool hasResetNotification() {
    return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness") ||
           epoxy_has_gl_extension("GL_ARB_robustness");
}
bool hasClipControl() { return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"); }
#endif

namespace {

// The two arrays must not overlap: in place, byte 0 would be overwritten before byte 2 takes its
// value.
void convert32(const std::uint8_t* in, std::uint8_t* out, std::size_t count, bool keepAlpha) {
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = keepAlpha ? in[3] : 0xFF;
    }
}

// The casts drop what is shifted past bit 15, and the right shift brings it back at the bottom:
// 0xF123 becomes 0x123F. Opaque 1555 red, 0xFC00, becomes 0xF801; the default case sets that last
// bit whatever the source held.
void convert16(const std::uint16_t* in, std::uint16_t* out, std::size_t count, PixelConvert how) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t v = in[i];
        switch (how) {
            case PixelConvert::Argb4ToRgba4: out[i] = std::uint16_t((v << 4) | (v >> 12)); break;
            case PixelConvert::Argb1555ToRgba5551: out[i] = std::uint16_t((v << 1) | (v >> 15)); break;
            default: out[i] = std::uint16_t((v << 1) | 1); break;
        }
    }
}

}  // namespace

const void* uploadPixels(PixelConvert convert, const void* pixels, std::size_t count, std::vector<std::uint8_t>& scratch) {
    // Null stays null, so a caller without texels never reaches the converters.
    if (convert == PixelConvert::None || !pixels) return pixels;
    const bool wide = convert == PixelConvert::Bgra8ToRgba8 || convert == PixelConvert::Bgrx8ToRgba8;
    const std::size_t bytes = count * (wide ? 4 : 2);
    if (scratch.size() < bytes) scratch.resize(bytes);
    if (wide) {
        convert32(static_cast<const std::uint8_t*>(pixels), scratch.data(), count, convert == PixelConvert::Bgra8ToRgba8);
    } else {
        std::uint16_t* out = reinterpret_cast<std::uint16_t*>(scratch.data());
        convert16(static_cast<const std::uint16_t*>(pixels), out, count, convert);
    }
    return scratch.data();
}

void writeBuffer(GLenum target, GLintptr offset, GLsizeiptr bytes, const void* data) {
    if constexpr (kEs) {
        DGL(glBufferSubData(target, offset, bytes, data));
    } else {
        // Unsynchronised mapping does not wait for pending draws, so the caller must pick a range
        // none of them reads. Invalidation discards the old bytes, so the copy has to fill the
        // whole range.
        void* p = DGL(glMapBufferRange(target, offset, bytes,
                                       GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
        if (p) {
            std::memcpy(p, data, std::size_t(bytes));
            DGL(glUnmapBuffer(target));
        }
    }
}

void drawElements(GLenum mode, GLsizei count, GLenum type, const void* offset, GLint baseVertex) {
#ifdef __EMSCRIPTEN__
    (void)baseVertex;
    DGL(glDrawElements(mode, count, type, offset));
#else
    // GL adds baseVertex to each index it fetches: index 3 with base 100 reads vertex 103.
    DGL(glDrawElementsBaseVertex(mode, count, type, offset, baseVertex));
#endif
}

void readPixelsBgra(GLint x, GLint y, GLsizei width, GLsizei height, void* pixels) {
    if constexpr (kEs) {
        // ES reads R, G, B, A bytes: swapped in place.
        DGL(glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels));
        std::uint8_t* p = static_cast<std::uint8_t*>(pixels);
        for (std::size_t i = 0, n = std::size_t(width) * std::size_t(height); i < n; ++i, p += 4) std::swap(p[0], p[2]);
    } else {
        // The reversed packed type puts blue in each word's lowest byte, giving 0xAARRGGBB.
        DGL(glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels));
    }
}

}  // namespace glb::api
