// Bindings the device keeps track of: texture units, the vertex input, small switches, the
// stream buffer for drawing from memory, and names that resources delete.
#include <cstring>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {
constexpr GLuint kUploadUnit = 7;  // a unit no stage samples, for uploads
}

void Device::bindTexture(int unit, GLuint texture) {
    if (gl_.textures[unit] == texture) return;
    const GLenum u = GL_TEXTURE0 + GLenum(unit);
    if (gl_.activeUnit != u) {
        DGL(glActiveTexture(u));
        gl_.activeUnit = u;
    }
    DGL(glBindTexture(GL_TEXTURE_2D, texture));
    gl_.textures[unit] = texture;
}

void Device::bindUploadTexture(GLuint texture) {
    gl_.textures[kUploadUnit] = GLuint(-1);  // force the bind: the name may be new
    bindTexture(int(kUploadUnit), texture);
}

GLenum Device::bindUploadBuffer(bool indices, GLuint buffer) {
    const GLenum target = indices ? GL_ELEMENT_ARRAY_BUFFER : GL_COPY_WRITE_BUFFER;
    DGL(glBindBuffer(target, buffer));
    if (indices) gl_.elementBuffer = buffer;
    return target;
}

void Device::forgetTexture(GLuint texture) {
    for (GLuint& t : gl_.textures)
        if (t == texture) t = GLuint(-1);
    if (gl_.colorTexture == texture) gl_.colorTexture = GLuint(-1);
    dirty_ |= kDirtyTextures | kDirtyTarget;
}

void Device::forgetBuffer(GLuint buffer) {
    if (gl_.vertexBuffer == buffer) gl_.vertexBuffer = GLuint(-1);
    if (gl_.elementBuffer == buffer) gl_.elementBuffer = GLuint(-1);
}

void Device::forgetRenderbuffer(GLuint renderbuffer) {
    if (gl_.colorRenderbuffer == renderbuffer) gl_.colorRenderbuffer = GLuint(-1);
    if (gl_.depthRenderbuffer == renderbuffer) gl_.depthRenderbuffer = GLuint(-1);
    dirty_ |= kDirtyTarget;
}

void Device::setScissor(bool on) {
    if (gl_.scissor == on) return;
    if (on) DGL(glEnable(GL_SCISSOR_TEST));
    else DGL(glDisable(GL_SCISSOR_TEST));
    gl_.scissor = on;
}

void Device::setColorMaskAll() {
    static constexpr GLboolean all[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    if (std::memcmp(gl_.colorMask, all, sizeof all) == 0) return;
    DGL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    std::memcpy(gl_.colorMask, all, sizeof all);
}

void Device::setDepthMask(GLboolean on) {
    if (gl_.depthMask == on) return;
    DGL(glDepthMask(on));
    gl_.depthMask = on;
}

void Device::applyVertexInput(GLuint buffer, DWORD fvf, UINT stride, UINT firstByte) {
    if (gl_.vertexBuffer == buffer && gl_.fvf == fvf && gl_.stride == stride && gl_.firstByte == firstByte) return;
    DGL(glBindBuffer(GL_ARRAY_BUFFER, buffer));
    const auto at = [](UINT offset) { return reinterpret_cast<const void*>(std::uintptr_t(offset)); };
    const GLsizei s = GLsizei(stride);
    UINT offset = firstByte;
    const bool rhw = (fvf & 0x00E) == D3DFVF_XYZRHW;
    DGL(glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, s, at(offset)));
    offset += rhw ? 16 : 12;
    auto attribute = [&](GLuint index, bool present, GLint size, GLenum type, GLboolean norm, UINT bytes) {
        if (present) {
            DGL(glVertexAttribPointer(index, size, type, norm, s, at(offset)));
            DGL(glEnableVertexAttribArray(index));
            offset += bytes;
        } else {
            DGL(glDisableVertexAttribArray(index));
        }
    };
    DGL(glEnableVertexAttribArray(0));
    attribute(1, fvf & D3DFVF_NORMAL, 3, GL_FLOAT, GL_FALSE, 12);
    // Colours are 0xAARRGGBB words: bytes B, G, R, A in memory.
    attribute(2, fvf & D3DFVF_DIFFUSE, api::kColorAttributeSize, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    attribute(3, fvf & D3DFVF_SPECULAR, api::kColorAttributeSize, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    attribute(4, (fvf & 0xF00) != 0, 2, GL_FLOAT, GL_FALSE, 8);
    gl_.vertexBuffer = buffer;
    gl_.fvf = fvf;
    gl_.stride = stride;
    gl_.firstByte = firstByte;
}

GLuint Device::streamUpload(const void* data, UINT bytes, UINT stride, UINT* firstVertex) {
    // Vertices start on a multiple of the stride, so the attribute pointers set for offset 0
    // stay valid and the draw just starts further on.
    UINT offset = (streamOffset_ + stride - 1) / stride * stride;
    if (bytes > streamSize_) {
        streamSize_ = (bytes + 0xFFFFu) & ~0xFFFFu;
        offset = streamSize_;  // forces fresh storage of the new size below
    }
    DGL(glBindBuffer(GL_COPY_WRITE_BUFFER, streamBuffer_));
    if (offset + bytes > streamSize_) {
        // Fresh storage instead of waiting for draws still reading the old.
        DGL(glBufferData(GL_COPY_WRITE_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW));
        offset = 0;
    }
    api::writeBuffer(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
    streamOffset_ = offset + bytes;
    *firstVertex = offset / stride;
    return streamBuffer_;
}

}  // namespace glb
