/*
 * Frees one GL object for a resource, provided the context it was made in is still the host's
 * current one.
 */
#include "platform/d3d/gl/gl_object.h"

#include "platform/d3d/gl/gl_call.h"

namespace glb {

void deleteName(ResourceHost* host, std::uint32_t generation, GLObject kind, GLuint& name) {
    if (!name) return;
    if (host && generation == host->contextGeneration()) {
        // GL deletes names in whichever context is current, so the host's must come first.
        host->makeCurrent();
        switch (kind) {
            case GLObject::Buffer:
                host->forgetBuffer(name);
                DGL(glDeleteBuffers(1, &name));
                break;
            case GLObject::Texture:
                host->forgetTexture(name);
                DGL(glDeleteTextures(1, &name));
                break;
            case GLObject::Renderbuffer:
                host->forgetRenderbuffer(name);
                DGL(glDeleteRenderbuffers(1, &name));
                break;
        }
    }
    name = 0;
}

}  // namespace glb
