// The OpenGL device's drawing calls and Clear. Every draw is checked against the buffers it
// reads, so that no call can make GL read outside them.
#include <algorithm>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {

// Unknown types fall out of the switch to GL_POINTS; the drawing calls pass the type through
// checkDraw before they use this mapping.
GLenum glMode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

}  // namespace

// Only stream 0 exists here. A buffer of another class or another device is refused before any
// state changes, and a null buffer unbinds the stream.
HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    auto* vb = buffer ? dynamic_cast<VertexBuffer*>(buffer) : nullptr;
    if (stream != 0 || (buffer && (!vb || vb->host() != this))) return D3DERR_INVALIDCALL;
    if (vb == stream_ && stride == streamStride_) return S_OK;
    // The new reference is taken before the old one is dropped: the same buffer can come in with a
    // new stride, and releasing first could destroy it.
    if (vb) vb->AddRef();
    safeRelease(stream_);
    stream_ = vb;
    streamStride_ = stride;
    dirty_ |= kDirtyVertexInput;
    return S_OK;
}

// Nothing is marked dirty: DrawIndexedPrimitive compares the element buffer with the shadow and
// reads the base index afresh on each call.
HRESULT Device::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) {
    auto* ib = indices ? dynamic_cast<IndexBuffer*>(indices) : nullptr;
    if (indices && (!ib || ib->host() != this)) return D3DERR_INVALIDCALL;
    if (ib) ib->AddRef();
    safeRelease(indices_);
    indices_ = ib;
    baseVertexIndex_ = baseVertexIndex;
    return S_OK;
}

// Usage errors are reported before a lost device, so an invalid call gets its own code even while
// the context or surface is lost.
HRESULT Device::checkDraw(D3DPRIMITIVETYPE type, UINT primitives) const {
    d3d::Check c = d3d::checkDraw(inScene_, recording(), state_.vertexShader);
    if (c.ok()) c = d3d::checkPrimitive(type, primitives);
    if (!c.ok()) return c.code;
    if (contextLost_ || surfaceLost_) return D3DERR_DEVICELOST;
    return S_OK;
}

// The last line dereferences stream_, so it relies on d3d::checkStream refusing a missing stream.
// A locked buffer cannot be drawn from.
HRESULT Device::checkStream(UINT first, UINT count) const {
    const UINT bytes = stream_ ? stream_->store().length() : 0;
    const d3d::Check c = d3d::checkStream(stream_ != nullptr, bytes, streamStride_, state_.vertexShader, first, count);
    if (!c.ok()) return c.code;
    return stream_->store().locked() ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    HRESULT hr = checkDraw(type, primitiveCount);
    const UINT count = d3d::primitiveVertices(type, primitiveCount);
    if (SUCCEEDED(hr)) hr = checkStream(startVertex, count);
    if (FAILED(hr)) return hr;
    makeCurrent();
    // The context must be current before this, the first step that reaches GL. Repeated draws from
    // the same buffer, format and stride return early in applyVertexInput.
    applyVertexInput(stream_->store().name(this), state_.vertexShader, streamStride_);
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    DGL(glDrawArrays(glMode(type), GLint(startVertex), GLsizei(count)));
    ++draws_;
    return S_OK;
}

// Checks the index bytes first, then the index values against the declared vertex range. That lets
// the caller check the stream for that range alone. The fallbacks for a missing buffer only feed
// the first check; the short circuit keeps indices_ from being dereferenced if that fails.
HRESULT Device::checkIndices(UINT minIndex, UINT numVertices, UINT startIndex, UINT count) const {
    const UINT size = indices_ ? indices_->indexSize() : 2;
    const UINT bytes = indices_ ? indices_->store().length() : 0;
    d3d::Check c = d3d::checkIndexRange(indices_ != nullptr, bytes, size, startIndex, count);
    if (c.ok() && !indices_->indicesWithin(startIndex, count, minIndex, numVertices))
        c = d3d::refuse(d3d::Rule::DrawOutOfBounds);
    if (!c.ok()) return c.code;
    return indices_->store().locked() ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
    HRESULT hr = checkDraw(type, primitiveCount);
    const UINT count = d3d::primitiveVertices(type, primitiveCount);
    if (SUCCEEDED(hr)) hr = checkIndices(minIndex, numVertices, startIndex, count);
    // With base 100, minIndex 4 and numVertices 8, the stream must hold vertices 104 to 111.
    if (SUCCEEDED(hr)) hr = checkStream(baseVertexIndex_ + minIndex, numVertices);
    if (FAILED(hr)) return hr;
    makeCurrent();
    // Without base vertex draws the attribute pointers move instead: base 100 with stride 32
    // starts them at byte 3200.
    applyVertexInput(stream_->store().name(this), state_.vertexShader, streamStride_,
                     api::kBaseVertexDraws ? 0 : baseVertexIndex_ * streamStride_);
    GLuint ib = indices_->store().name(this);
    // Compared only after name() has run, since uploads through bindUploadBuffer can change this
    // binding and its shadow.
    if (gl_.elementBuffer != ib) {
        DGL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib));
        gl_.elementBuffer = ib;
    }
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    const UINT size = indices_->indexSize();
    const GLenum indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // GL takes a byte offset into the bound element buffer: startIndex 6 with 2-byte indices gives
    // 12.
    const auto offset = reinterpret_cast<const void*>(std::uintptr_t(startIndex) * size);
    api::drawElements(glMode(type), GLsizei(count), indexType, offset, GLint(baseVertexIndex_));
    ++draws_;
    return S_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    HRESULT hr = checkDraw(type, primitiveCount);
    if (SUCCEEDED(hr)) hr = d3d::checkUserVertices(vertices, stride, state_.vertexShader).code;
    if (FAILED(hr)) return hr;
    const UINT count = d3d::primitiveVertices(type, primitiveCount);
    // Multiplied in 64 bits so that a huge count cannot wrap past the limit below; what passes
    // fits the UINT that streamUpload takes.
    const std::uint64_t bytes = std::uint64_t(count) * stride;
    if (bytes > (64u << 20)) return D3DERR_INVALIDCALL;
    makeCurrent();
    UINT first = 0;
    // The stride must not be zero here, as streamUpload divides by it. With stride 24 and 100
    // bytes already used, the data lands at byte 120 and first is 5.
    GLuint buffer = streamUpload(vertices, UINT(bytes), stride, &first);
    applyVertexInput(buffer, state_.vertexShader, stride);
    // The platform leaves no stream source bound after drawing from memory.
    safeRelease(stream_);
    // The index buffer and base index stay bound. With stream_ now null, setting the former buffer
    // again passes the early return in SetStreamSource and binds it.
    streamStride_ = 0;
    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    DGL(glDrawArrays(glMode(type), GLint(first), GLsizei(count)));
    ++draws_;
    return S_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    const d3d::Check c = d3d::checkClear(count, rects, flags, targets_.depth != nullptr, targets_.depth && targets_.depth->hasStencil());
    if (!c.ok()) return c.code;
    if (contextLost_ || surfaceLost_) return D3DERR_DEVICELOST;
    makeCurrent();
    // A clear does not go through prepareDraw, so it has to bring the render target up to date
    // itself.
    applyTarget();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        setColorMaskAll();
        // The colour is 0xAARRGGBB: 0xFF804000 gives red 128/255, green 64/255, blue 0 and alpha
        // 1.
        DGL(glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                         float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f));
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // glClear obeys the write masks, so with depth writes off the depth buffer would keep its
        // old values.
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
    // glClear ignores the GL viewport but obeys the scissor, which is why the area is limited this
    // way.
    setScissor(true);
    const LONG vx0 = LONG(v.X), vy0 = LONG(v.Y), vx1 = LONG(v.X + v.Width), vy1 = LONG(v.Y + v.Height);
    if (count == 0) {
        DGL(glScissor(vx0, vy0, vx1 - vx0, vy1 - vy0));
        DGL(glClear(mask));
    }
    for (DWORD i = 0; i < count; ++i) {
        // Cuts the rectangle to the viewport: x 600 to 700 in a viewport 640 wide from 0 clears
        // 600 to 640.
        const LONG x0 = std::max(rects[i].x1, vx0), y0 = std::max(rects[i].y1, vy0);
        const LONG x1 = std::min(rects[i].x2, vx1), y1 = std::min(rects[i].y2, vy1);
        // Rectangles outside the viewport are skipped. A negative size would make glScissor fail
        // and leave the previous box in force for the clear.
        if (x0 >= x1 || y0 >= y1) continue;
        DGL(glScissor(x0, y0, x1 - x0, y1 - y0));
        DGL(glClear(mask));
    }
    // Masks changed for the clear go back to the states' values at the next draw.
    dirty_ |= kDirtyRaster | kDirtyDepth;
    return S_OK;
}

}  // namespace glb
