/*
 * Copies texels one to one from a texture into the bound framebuffer, using a single triangle that
 * needs no vertex data. A successful ready() must come before draw(), which relies on the program,
 * uniform location and vertex array it left behind. clear() puts the pass back in its unbuilt
 * state, so the next ready() builds again in whatever context is then current.
 */
#include "platform/d3d/gl/gl_present.h"

#include <cstdio>

#include "platform/d3d/gl/gl_call.h"

namespace glb {

namespace {

// One triangle covering the viewport (after the backend's shader header).
constexpr const char* kVertex =
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

// uOffset: the texel of window pixel (x, y) is (uOffset.x + x, uOffset.y - y).
constexpr const char* kFragment =
    "uniform sampler2D uTex0;\n"
    "uniform ivec2 uOffset;\n"
    "out vec4 oColour;\n"
    "void main() {\n"
    "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
    "    oColour = texelFetch(uTex0, ivec2(uOffset.x + p.x, uOffset.y - p.y), 0);\n"
    "}\n";

// Returns 0 on failure, with the log printed and the shader already deleted, so the caller has
// nothing to free. GL joins the two source strings, header first.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = DGL(glCreateShader(type));
    const char* sources[] = {api::kShaderHeader, source};
    DGL(glShaderSource(shader, 2, sources, nullptr));
    DGL(glCompileShader(shader));
    GLint ok = 0;
    DGL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    if (ok) return shader;
    char log[1024];
    DGL(glGetShaderInfoLog(shader, sizeof log, nullptr, log));
    std::fprintf(stderr, "OpenGL device: present shader does not compile:\n%s\n", log);
    DGL(glDeleteShader(shader));
    return 0;
}

}  // namespace

bool PresentPass::ready() {
    if (program_) return true;
    if (failed_) return false;
    // Set before any early return, so a failed build is neither retried nor reported again on
    // later calls.
    failed_ = true;  // until it has built
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    // The fragment shader is skipped when the vertex shader failed, so testing fs alone catches
    // both failures.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragment) : 0;
    if (!fs) {
        if (vs) DGL(glDeleteShader(vs));
        return false;
    }
    GLuint program = DGL(glCreateProgram());
    DGL(glAttachShader(program, vs));
    DGL(glAttachShader(program, fs));
    DGL(glLinkProgram(program));
    // GL keeps an attached shader until its program goes, so both can be released here whether or
    // not the link worked.
    DGL(glDeleteShader(vs));
    DGL(glDeleteShader(fs));
    GLint ok = 0;
    DGL(glGetProgramiv(program, GL_LINK_STATUS, &ok));
    if (!ok) {
        std::fprintf(stderr, "OpenGL device: present program does not link\n");
        DGL(glDeleteProgram(program));
        return false;
    }
    program_ = program;
    offset_ = DGL(glGetUniformLocation(program_, "uOffset"));
    DGL(glGenVertexArrays(1, &vao_));  // no attributes: the positions come from gl_VertexID
    failed_ = false;
    return true;
}

// With windowHeight 600, srcTop 0 and dstTop 10 the y offset is 589: the fragment at y = 589
// fetches row 0 and the one at y = 588 fetches row 1.
void PresentPass::draw(int srcLeft, int srcTop, int dstLeft, int dstTop, int windowHeight) {
    DGL(glUseProgram(program_));
    // Window row y (from the bottom) shows picture row windowHeight - 1 - y - dstTop.
    DGL(glUniform2i(offset_, srcLeft - dstLeft, srcTop + windowHeight - 1 - dstTop));
    DGL(glBindVertexArray(vao_));
    DGL(glDrawArrays(GL_TRIANGLES, 0, 3));
}

// Resetting failed_ too gives a new context a fresh attempt after an earlier refusal.
void PresentPass::clear(bool deleteGL) {
    if (deleteGL) {
        if (program_) DGL(glDeleteProgram(program_));
        if (vao_) DGL(glDeleteVertexArrays(1, &vao_));
    }
    program_ = vao_ = 0;
    offset_ = -1;
    failed_ = false;
}

}  // namespace glb
