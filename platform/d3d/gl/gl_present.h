// Putting the back buffer into the window at its own size: a triangle over the picture's
// rectangle whose fragments fetch the back buffer's texels, rows turned over (the back buffer
// is stored top row first, the window bottom row first). It gives the texels unchanged, as a
// framebuffer blit does, but through a program of the backend's own: a blit makes some
// drivers build their own shaders, which a software rasteriser compiles at the first present
// (about 20 ms with llvmpipe), while this program comes from the driver's shader cache.
#pragma once
#include "platform/d3d/gl/gl_api.h"

namespace glb {

class PresentPass {
public:
    // Compiles the program and makes its vertex array, once per context; false if GL refuses
    // (the caller blits instead).
    bool ready();
    // Draws the `width` x `height` texels of `texture` from (srcLeft, srcTop) (top-down rows)
    // into the bound draw framebuffer with (dstLeft, dstTop) as the top left corner, counted
    // from the top of a window `windowHeight` high. The caller has set the viewport to that
    // rectangle and turned off blending, depth test, culling, scissor and colour masks, and
    // binds `texture` to unit 0. Leaves the pass's program and vertex array bound.
    void draw(int srcLeft, int srcTop, int dstLeft, int dstTop, int windowHeight);
    GLuint program() const { return program_; }
    // Forgets the objects; deletes them only while their context is alive.
    void clear(bool deleteGL);

private:
    GLuint program_ = 0, vao_ = 0;
    GLint offset_ = -1;
    bool failed_ = false;
};

}  // namespace glb
