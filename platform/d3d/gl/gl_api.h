// The GL the backend draws through: OpenGL 3.3 core on the desktop (through libepoxy) and, in
// the browser, WebGL 2 (OpenGL ES 3.0 with the shading language GLSL ES 3.00). The few
// differences the backend meets are all here:
// - the shaders' first lines (version, precision);
// - what ES lacks: BGRA textures and vertex colours (textures are converted to RGBA as they
//   are uploaded, vertex colours are swizzled in the vertex shader), the base vertex of an
//   indexed draw (the attribute pointers start at it instead), clip control, depth clamping,
//   border colours (clamped to the edge), polygon modes other than fill, the provoking-vertex
//   choice and reset notification, which the device then does without;
// - buffer uploads by mapping (WebGL copies through a buffer of its own: BufferSubData).
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glb::api {

// How texels of a texture format are changed on their way to GL.
enum class PixelConvert : std::uint8_t {
    None,
    Bgra8ToRgba8,        // bytes B, G, R, A to R, G, B, A
    Bgrx8ToRgba8,        // the same with alpha 255
    Argb4ToRgba4,        // 16-bit 0xARGB to 0xRGBA
    Argb1555ToRgba5551,  // 16-bit A1 R5 G5 B5 to R5 G5 B5 A1
    Xrgb1555ToRgba5551,  // the same with alpha 1
};

#ifdef __EMSCRIPTEN__
constexpr bool kEs = true;
constexpr int kContextMinorVersion = 0;
constexpr int kContextProfile = SDL_GL_CONTEXT_PROFILE_ES;
constexpr const char* kShaderHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
// The vertex shader's colour inputs: ES reads the bytes B, G, R, A as they come and swizzles.
constexpr GLint kColorAttributeSize = 4;
constexpr const char* kVertexColorInputs =
    "layout(location = 2) in vec4 aDiffuseBgra;\n"
    "layout(location = 3) in vec4 aSpecularBgra;\n"
    "#define aDiffuse (aDiffuseBgra.bgra)\n"
    "#define aSpecular (aSpecularBgra.bgra)\n";
constexpr bool kBaseVertexDraws = false;
constexpr bool kDepthClamp = false;
constexpr bool kBorderColor = false;
constexpr bool kPolygonModes = false;
#else
constexpr bool kEs = false;
constexpr int kContextMinorVersion = 3;
constexpr int kContextProfile = SDL_GL_CONTEXT_PROFILE_CORE;
constexpr const char* kShaderHeader = "#version 330 core\n";
constexpr GLint kColorAttributeSize = GL_BGRA;
constexpr const char* kVertexColorInputs =
    "layout(location = 2) in vec4 aDiffuse;\n"
    "layout(location = 3) in vec4 aSpecular;\n";
constexpr bool kBaseVertexDraws = true;
constexpr bool kDepthClamp = true;
constexpr bool kBorderColor = true;
constexpr bool kPolygonModes = true;
#endif

// Whether the context reports resets, and whether it has clip control (lower left, 0..1).
bool hasResetNotification();
bool hasClipControl();

// What GL is given for `count` texels to upload: `pixels` itself when nothing changes, else
// the converted texels in `scratch` (the device's, valid until the next upload; it grows to
// the largest level uploaded and stays, so that uploads allocate nothing once it has).
const void* uploadPixels(PixelConvert convert, const void* pixels, std::size_t count, std::vector<std::uint8_t>& scratch);

// `bytes` of `data` into the buffer bound to `target`, at `offset`, over what was there
// (the range is not read by a draw still pending).
void writeBuffer(GLenum target, GLintptr offset, GLsizeiptr bytes, const void* data);

// An indexed draw whose indices count from vertex `baseVertex`; without kBaseVertexDraws the
// attribute pointers already start there.
void drawElements(GLenum mode, GLsizei count, GLenum type, const void* offset, GLint baseVertex);

// Reads the framebuffer's colour into `pixels` as 0xAARRGGBB words.
void readPixelsBgra(GLint x, GLint y, GLsizei width, GLsizei height, void* pixels);

}  // namespace glb::api

#ifdef __EMSCRIPTEN__
// Names the backend uses where ES has no such thing; the calls that take them are left out
// through the flags above, and these only keep the code one.
#define GL_BGRA 0x80E1
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#define GL_UNSIGNED_SHORT_4_4_4_4_REV 0x8365
#define GL_UNSIGNED_SHORT_1_5_5_5_REV 0x8366
#define GL_CLAMP_TO_BORDER GL_CLAMP_TO_EDGE
#define GL_TEXTURE_BORDER_COLOR 0x1004
#define GL_DEPTH_CLAMP 0x864F
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_FIRST_VERTEX_CONVENTION 0x8E4D
#define GL_LOWER_LEFT 0x8CA1
#define GL_ZERO_TO_ONE 0x935F
inline void glClearDepth(double depth) { glClearDepthf(static_cast<GLfloat>(depth)); }
inline void glDepthRange(double nearZ, double farZ) { glDepthRangef(static_cast<GLfloat>(nearZ), static_cast<GLfloat>(farZ)); }
inline void glProvokingVertex(GLenum) {}
inline void glClipControl(GLenum, GLenum) {}
inline void glPolygonMode(GLenum, GLenum) {}
inline GLenum glGetGraphicsResetStatus() { return GL_NO_ERROR; }
#endif
