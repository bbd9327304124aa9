// The OpenGL device's drawing calls and Clear. Every draw is checked against the buffers it
// reads, so that no call can make GL read outside them.
#include <algorithm>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {

bool primitive(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, UINT* vertices) {
    switch (type) {
        case D3DPT_POINTLIST: *mode = GL_POINTS; *vertices = count; break;
        case D3DPT_LINELIST: *mode = GL_LINES; *vertices = count * 2; break;
        case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = count + 1; break;
        case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = count * 3; break;
        case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = count + 2; break;
        case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = count + 2; break;
        default: return false;
    }
    return count > 0 && count <= 0xFFFFFu;
}

}  // namespace

HRESULT Device::SetVertexShader(DWORD fvf) {
    if (!supportedFvf(fvf)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.vertexShader = fvf;
        recording_->mask.vertexShader = true;
        return S_OK;
    }
    if (state_.vertexShader == fvf) return S_OK;
    state_.vertexShader = fvf;
    dirty_ |= kDirtyProgram | kDirtyVertexInput;
    return S_OK;
}

HRESULT Device::GetVertexShader(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.vertexShader;
    return S_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    auto* vb = buffer ? dynamic_cast<VertexBuffer*>(buffer) : nullptr;
    if (stream != 0 || (buffer && (!vb || vb->host() != this))) return D3DERR_INVALIDCALL;
    if (vb == stream_ && stride == streamStride_) return S_OK;
    if (vb) vb->AddRef();
    safeRelease(stream_);
    stream_ = vb;
    streamStride_ = stride;
    dirty_ |= kDirtyVertexInput;
    return S_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) {
    auto* ib = indices ? dynamic_cast<IndexBuffer*>(indices) : nullptr;
    if (indices && (!ib || ib->host() != this)) return D3DERR_INVALIDCALL;
    if (ib) ib->AddRef();
    safeRelease(indices_);
    indices_ = ib;
    baseVertexIndex_ = baseVertexIndex;
    return S_OK;
}

HRESULT Device::checkDraw() const {
    if (!inScene_ || recording_) return D3DERR_INVALIDCALL;
    if (contextLost_ || surfaceLost_) return D3DERR_DEVICELOST;
    if (!state_.vertexShader) return D3DERR_INVALIDCALL;
    return S_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    HRESULT hr = checkDraw();
    if (FAILED(hr)) return hr;
    GLenum mode;
    UINT count;
    if (!primitive(type, primitiveCount, &mode, &count) || !stream_ || streamStride_ < fvfStride(state_.vertexShader))
        return D3DERR_INVALIDCALL;
    const UINT available = stream_->store().length() / streamStride_;
    if (startVertex > available || count > available - startVertex) return D3DERR_INVALIDCALL;
    if (stream_->store().locked()) return D3DERR_INVALIDCALL;
    makeCurrent();
    applyVertexInput(stream_->store().name(this), state_.vertexShader, streamStride_);
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    DGL(glDrawArrays(mode, GLint(startVertex), GLsizei(count)));
    ++draws_;
    return S_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT primitiveCount) {
    HRESULT hr = checkDraw();
    if (FAILED(hr)) return hr;
    GLenum mode;
    UINT count;
    if (!primitive(type, primitiveCount, &mode, &count) || !stream_ || !indices_ ||
        streamStride_ < fvfStride(state_.vertexShader))
        return D3DERR_INVALIDCALL;
    const UINT size = indices_->indexSize();
    const UINT total = indices_->store().length() / size;
    if (startIndex > total || count > total - startIndex) return D3DERR_INVALIDCALL;
    const UINT vertices = stream_->store().length() / streamStride_;
    if (baseVertexIndex_ >= vertices || !indices_->indicesBelow(startIndex, count, vertices - baseVertexIndex_))
        return D3DERR_INVALIDCALL;
    if (stream_->store().locked() || indices_->store().locked()) return D3DERR_INVALIDCALL;
    makeCurrent();
    applyVertexInput(stream_->store().name(this), state_.vertexShader, streamStride_);
    GLuint ib = indices_->store().name(this);
    if (gl_.elementBuffer != ib) {
        DGL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib));
        gl_.elementBuffer = ib;
    }
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    const GLenum indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const auto offset = reinterpret_cast<const void*>(std::uintptr_t(startIndex) * size);
    DGL(glDrawElementsBaseVertex(mode, GLsizei(count), indexType, offset, GLint(baseVertexIndex_)));
    ++draws_;
    return S_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    HRESULT hr = checkDraw();
    if (FAILED(hr)) return hr;
    GLenum mode;
    UINT count;
    if (!vertices || !primitive(type, primitiveCount, &mode, &count) || stride < fvfStride(state_.vertexShader))
        return D3DERR_INVALIDCALL;
    const std::uint64_t bytes = std::uint64_t(count) * stride;
    if (bytes > (64u << 20)) return D3DERR_INVALIDCALL;
    makeCurrent();
    UINT first = 0;
    GLuint buffer = streamUpload(vertices, UINT(bytes), stride, &first);
    applyVertexInput(buffer, state_.vertexShader, stride);
    // The platform leaves no stream source bound after drawing from memory.
    safeRelease(stream_);
    streamStride_ = 0;
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    DGL(glDrawArrays(mode, GLint(first), GLsizei(count)));
    ++draws_;
    return S_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !depth_->hasStencil()) return D3DERR_INVALIDCALL;
    if (contextLost_ || surfaceLost_) return D3DERR_DEVICELOST;
    makeCurrent();
    applyTarget();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        setColorMaskAll();
        DGL(glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                         float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f));
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        setDepthMask(GL_TRUE);
        DGL(glClearDepth(std::clamp(z, 0.0f, 1.0f)));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        DGL(glClearStencil(GLint(stencil)));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask) return S_OK;
    // Clear fills the viewport (or the given rectangles inside it).
    const D3DVIEWPORT8& v = state_.viewport;
    setScissor(true);
    const LONG vx0 = LONG(v.X), vy0 = LONG(v.Y), vx1 = LONG(v.X + v.Width), vy1 = LONG(v.Y + v.Height);
    if (count == 0) {
        DGL(glScissor(vx0, vy0, vx1 - vx0, vy1 - vy0));
        DGL(glClear(mask));
    }
    for (DWORD i = 0; i < count; ++i) {
        const LONG x0 = std::max(rects[i].x1, vx0), y0 = std::max(rects[i].y1, vy0);
        const LONG x1 = std::min(rects[i].x2, vx1), y1 = std::min(rects[i].y2, vy1);
        if (x0 >= x1 || y0 >= y1) continue;
        DGL(glScissor(x0, y0, x1 - x0, y1 - y0));
        DGL(glClear(mask));
    }
    // Masks changed for the clear go back to the states' values at the next draw.
    dirty_ |= kDirtyRaster | kDirtyDepth;
    return S_OK;
}

}  // namespace glb
