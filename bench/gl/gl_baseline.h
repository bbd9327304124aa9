// A minimal hand-written OpenGL 3.3 renderer of the benchmark's scene: the same geometry,
// textures, lighting and blending, with the fewest GL calls a careful programmer would make.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "bench/gl/gl_workload.h"

namespace bench {

class Baseline {
public:
    // `mipmaps`: full mip chains sampled trilinearly (as scenes draw), else level 0 only.
    bool open(const Workload& w, bool mipmaps = false);
    void close();
    void frame(const Workload& w, std::uint32_t* pixels);
    std::uint64_t callsPerFrame() const { return calls_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, fbo_ = 0, colour_ = 0, depth_ = 0;
    unsigned textures_[kTextures] = {};
    int wvp_ = -1, wv_ = -1, material_ = -1, light_ = -1;
    std::uint64_t calls_ = 0;
};

}  // namespace bench
