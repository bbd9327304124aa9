/*
 * Draws the benchmark scene with direct OpenGL calls and counts them, giving the device a time and
 * a picture to be compared with. Opening uploads the geometry and textures and sets the state that
 * all draws share. Each frame then changes just the matrices, material, texture and blending, and
 * reads the picture back. A frame needs an open that returned true, and the call count covers the
 * latest frame alone.
 */
#include "bench/gl/gl_baseline.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// Clip space is 2w wide over 640 or 480 pixels, so w / 640 and w / 480 move the picture by half a
// pixel. Negating y also reverses the winding: the meshes' clockwise triangles become
// counter-clockwise, which GL takes for front faces by default. Colours are clamped per vertex,
// which matters for material 3, whose red of 1.25 stays above 1 after lighting.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec2 aTex;
uniform mat4 uWvp, uWv;
uniform vec4 uMaterial[2];  // diffuse, ambient
uniform vec4 uLight;        // direction to the light, camera space
out vec4 vColour;
out vec2 vTex;
void main() {
  vec4 c = uWvp * vec4(aPos, 1.0);
  // The platform's conventions, as the device keeps them: pixel centres, top row first.
  gl_Position = vec4(c.x + c.w / 640.0, -c.y + c.w / 480.0, c.z, c.w);
  vec3 n = normalize(mat3(uWv) * aNormal);
  vColour = vec4(clamp(uMaterial[0].rgb * max(dot(n, uLight.xyz), 0.0), 0.0, 1.0),
                 uMaterial[0].a);
  vTex = aTex;
})";

const char* kFragment = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vTex) * vColour; })";

unsigned compile(GLenum type, const char* src) {
    unsigned s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

bool Baseline::open(const Workload& w, bool mipmaps) {
    // SDL uses these attributes when it makes the window and context, so they must be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("baseline", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return false;
    SDL_GL_MakeCurrent(window_, context_);
    // The projection yields depths from 0 to 1. Without clip control they would fill just the
    // upper half of the depth buffer, still in the right order.
    if (epoxy_has_gl_extension("GL_ARB_clip_control") || epoxy_gl_version() >= 45)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    program_ = glCreateProgram();
    glAttachShader(program_, compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program_, compile(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program_);
    glUseProgram(program_);
    wvp_ = glGetUniformLocation(program_, "uWvp");
    wv_ = glGetUniformLocation(program_, "uWv");
    material_ = glGetUniformLocation(program_, "uMaterial");
    light_ = glGetUniformLocation(program_, "uLight");
    // The shader wants a unit vector towards the light, hence the negation and division. (0.3,
    // -0.2, 1) has length 1.063 and becomes (-0.282, 0.188, -0.941). A zero direction would divide
    // by zero. The view is the identity, so no turn into camera space is needed.
    const D3DVECTOR d = w.light.Direction;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    glUniform4f(light_, -d.x / len, -d.y / len, -d.z / len, 0.0f);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(w.vertices.size() * sizeof(Vertex)), w.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    // The vertex array records this binding, so it must already be bound here; the draws then find
    // their indices without another call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(w.indices.size() * 2), w.indices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
    for (unsigned a : {0u, 1u, 4u}) glEnableVertexAttribArray(a);
    glGenTextures(kTextures, textures_);
    for (int t = 0; t < kTextures; ++t) {
        glBindTexture(GL_TEXTURE_2D, textures_[t]);
        // A 64 x 64 texture has levels 0 to 6, the last being 1 x 1. A limit of 0 keeps sampling
        // on the uploaded level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmaps ? 6 : 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, w.texels[t].data());
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    }
    // The window is hidden and its pixels are not dependable, so drawing and reading use
    // renderbuffers of the scene's size.
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(kWidth), GLsizei(kHeight));
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(kWidth), GLsizei(kHeight));
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glViewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Deleting the context also frees the GL objects made in it. The null checks let this follow an
// open that failed halfway, or an earlier close.
void Baseline::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
}

void Baseline::frame(const Workload& w, std::uint32_t* pixels) {
    // Another GL renderer may have run since the last frame, so the context is made current again.
    // This call is left out of the count.
    SDL_GL_MakeCurrent(window_, context_);
    // Counted by hand beside the calls: 2 for clearing, 400 matrices, 200 materials, 100 textures,
    // 99 blend switches, 200 draws and 1 read give 1002 per frame.
    calls_ = 0;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    calls_ += 2;
    const D3DMATRIX vp = multiply(w.view, w.projection);
    int material = -1, texture = -1;
    bool blend = false;
    for (int i = 0; i < kDraws; ++i) {
        const D3DMATRIX wv = multiply(w.worlds[size_t(i)], w.view), wvp = multiply(w.worlds[size_t(i)], vp);
        // These matrices are stored by rows for row vectors. GL reads them by columns without
        // transposing, which suits the shader's matrix-times-column product.
        glUniformMatrix4fv(wvp_, 1, GL_FALSE, &wvp.m[0][0]);
        glUniformMatrix4fv(wv_, 1, GL_FALSE, &wv.m[0][0]);
        calls_ += 2;
        if (materialOf(i) != material) {
            material = materialOf(i);
            const D3DMATERIAL8& m = w.materials[material];
            const float v[8] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a,
                                m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a};
            glUniform4fv(material_, 2, v);
            ++calls_;
        }
        if (textureOf(i) != texture) {
            texture = textureOf(i);
            glBindTexture(GL_TEXTURE_2D, textures_[texture]);
            ++calls_;
        }
        if (blendedDraw(i) != blend) {
            blend = blendedDraw(i);
            if (blend) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            ++calls_;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(w.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        ++calls_;
    }
    // Reading back waits for the drawing to finish, so a timed frame includes it. The buffer must
    // hold 640 x 480 packed pixels.
    glReadPixels(0, 0, GLsizei(kWidth), GLsizei(kHeight), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    ++calls_;
}

}  // namespace bench
