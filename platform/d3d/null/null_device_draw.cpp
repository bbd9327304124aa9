// The null device's resources, render targets, streams and drawing. Draws are checked
// against the platform's rules and the bound buffers, then counted; nothing is rasterised.
#include "platform/d3d/null/null_device.h"

#include "platform/d3d/null/null_direct3d.h"

namespace {

std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

UINT vertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    return 0;
}

bool validPrimitive(D3DPRIMITIVETYPE type) {
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

}  // namespace

// ---- resources ----

HRESULT NullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    const UINT requestedLevels = levels;
    const auto done = [&](HRESULT hr) {
        return record("CreateTexture", hr, width, height, requestedLevels, usage, format, pool);
    };
    HRESULT hr;
    if (!texture) return done(invalid(NullRule::InvalidArgument, "CreateTexture", "no out"));
    *texture = nullptr;
    if (takeFault("CreateTexture", &hr)) return done(hr);
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight || nullBytesPerPixel(format) == 0 ||
        format >= D3DFMT_D32)
        return done(invalid(NullRule::InvalidArgument, "CreateTexture", "bad size or format"));
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return done(invalid(NullRule::InvalidArgument, "CreateTexture",
                            "render targets live in the default pool"));
    UINT full = 1;
    while ((width >> full) > 0 || (height >> full) > 0) ++full;
    if (levels == 0 || levels > full) levels = full;
    *texture = new NullTexture(this, width, height, levels, usage, format, pool);
    return done(S_OK);
}

HRESULT NullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    const auto done = [&](HRESULT hr) {
        return record("CreateVertexBuffer", hr, length, usage, fvf, pool);
    };
    HRESULT hr;
    if (!buffer) return done(invalid(NullRule::InvalidArgument, "CreateVertexBuffer", "no out"));
    *buffer = nullptr;
    if (takeFault("CreateVertexBuffer", &hr)) return done(hr);
    if (length == 0)
        return done(invalid(NullRule::InvalidArgument, "CreateVertexBuffer", "length 0"));
    D3DVERTEXBUFFER_DESC desc{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    *buffer = new NullVertexBuffer(this, desc);
    return done(S_OK);
}

HRESULT NullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
    const auto done = [&](HRESULT hr) {
        return record("CreateIndexBuffer", hr, length, usage, format, pool);
    };
    HRESULT hr;
    if (!buffer) return done(invalid(NullRule::InvalidArgument, "CreateIndexBuffer", "no out"));
    *buffer = nullptr;
    if (takeFault("CreateIndexBuffer", &hr)) return done(hr);
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return done(invalid(NullRule::InvalidArgument, "CreateIndexBuffer",
                            "length 0 or not an index format"));
    D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    *buffer = new NullIndexBuffer(this, desc);
    return done(S_OK);
}

HRESULT NullDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample,
                                              IDirect3DSurface8** surface) {
    const auto done = [&](HRESULT hr) {
        return record("CreateDepthStencilSurface", hr, width, height, format, multiSample);
    };
    HRESULT hr;
    if (!surface)
        return done(invalid(NullRule::InvalidArgument, "CreateDepthStencilSurface", "no out"));
    *surface = nullptr;
    if (takeFault("CreateDepthStencilSurface", &hr)) return done(hr);
    const NullAdapterConfig* adapter = d3d_->adapter(adapter_);
    if (width == 0 || height == 0 || !adapter || !nullListed(adapter->depthFormats, format))
        return done(invalid(NullRule::InvalidArgument, "CreateDepthStencilSurface",
                            "bad size or depth format"));
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         width * height * nullBytesPerPixel(format), multiSample, width, height};
    *surface = new NullSurface(this, desc, false);
    return done(S_OK);
}

HRESULT NullDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depth_;
    if (!depth_) return D3DERR_NOTFOUND;
    depth_->AddRef();
    return S_OK;
}

HRESULT NullDevice::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = renderTarget_;
    renderTarget_->AddRef();
    return S_OK;
}

D3DSURFACE_DESC NullDevice::surfaceDesc(IDirect3DSurface8* surface) const {
    const NullSurface* ours = this->ours<NullSurface>(surface);
    return ours ? ours->desc() : D3DSURFACE_DESC{};
}

HRESULT NullDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
    const auto done = [&](HRESULT hr) {
        return record("SetRenderTarget", hr, address(target), address(depth));
    };
    HRESULT hr;
    if (takeFault("SetRenderTarget", &hr)) return done(hr);
    // A null target keeps the current one; the depth buffer is always replaced.
    NullSurface* rt = target ? ours<NullSurface>(target) : renderTarget_;
    NullSurface* z = depth ? ours<NullSurface>(depth) : nullptr;
    if (!rt || !rt->isAlive() || !(rt->desc().Usage & D3DUSAGE_RENDERTARGET))
        return done(invalid(NullRule::InvalidArgument, "SetRenderTarget", "not a render target"));
    const D3DSURFACE_DESC rtDesc = rt->desc();
    if (depth) {
        if (!z || !z->isAlive() || !(z->desc().Usage & D3DUSAGE_DEPTHSTENCIL))
            return done(invalid(NullRule::InvalidArgument, "SetRenderTarget",
                                "not a depth-stencil surface"));
        if (z->desc().Width < rtDesc.Width || z->desc().Height < rtDesc.Height)
            return done(invalid(NullRule::DepthSmallerThanTarget, "SetRenderTarget",
                                "depth buffer smaller than the target"));
    }
    rt->AddRef();
    if (z) z->AddRef();
    safeRelease(renderTarget_);
    safeRelease(depth_);
    renderTarget_ = rt;
    depth_ = z;
    state_.viewport = D3DVIEWPORT8{0, 0, rtDesc.Width, rtDesc.Height, 0.0f, 1.0f};
    return done(S_OK);
}

// ---- streams ----

HRESULT NullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (stream >= kStreams)
        return record("SetStreamSource",
                      invalid(NullRule::InvalidArgument, "SetStreamSource", "bad stream"),
                      stream, address(buffer), stride);
    auto* vb = ours<NullVertexBuffer>(buffer);
    if (buffer && (!vb || !vb->alive()))
        return record("SetStreamSource",
                      invalid(NullRule::InvalidArgument, "SetStreamSource", "not a live buffer"),
                      stream, address(buffer), stride);
    if (vb) vb->AddRef();
    safeRelease(streams_[stream].buffer);
    streams_[stream] = {vb, stride};
    return record("SetStreamSource", S_OK, stream, address(buffer), stride);
}

HRESULT NullDevice::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) {
    auto* ib = ours<NullIndexBuffer>(indices);
    if (indices && (!ib || !ib->alive()))
        return record("SetIndices",
                      invalid(NullRule::InvalidArgument, "SetIndices", "not a live buffer"),
                      address(indices), baseVertexIndex);
    if (ib) ib->AddRef();
    safeRelease(indices_);
    indices_ = ib;
    baseVertexIndex_ = baseVertexIndex;
    return record("SetIndices", S_OK, address(indices), baseVertexIndex);
}

IDirect3DVertexBuffer8* NullDevice::streamSource(UINT stream, UINT* stride) const {
    if (stream >= kStreams) return nullptr;
    if (stride) *stride = streams_[stream].stride;
    return streams_[stream].buffer;
}

IDirect3DIndexBuffer8* NullDevice::indices(UINT* baseVertexIndex) const {
    if (baseVertexIndex) *baseVertexIndex = baseVertexIndex_;
    return indices_;
}

// ---- drawing ----

HRESULT NullDevice::checkDraw(const char* call) {
    if (!inScene_) return invalid(NullRule::DrawOutsideScene, call, "");
    if (state_.vertexShader == 0) return invalid(NullRule::DrawWithoutVertexShader, call, "");
    return S_OK;
}

HRESULT NullDevice::checkStreamRange(const char* call, UINT firstVertex, UINT vertexCount) {
    const Stream& s = streams_[0];
    if (!s.buffer || s.stride == 0) return invalid(NullRule::DrawWithoutStream, call, "");
    if (!s.buffer->alive())
        return invalid(NullRule::ReleasePastZero, call, "stream 0 was released while bound");
    const std::uint64_t end = (std::uint64_t{firstVertex} + vertexCount) * s.stride;
    if (end > s.buffer->desc().Size)
        return invalid(NullRule::DrawOutOfBounds, call, "vertices beyond the stream");
    return S_OK;
}

HRESULT NullDevice::checkIndexedDraw(UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT indexCount) {
    const char* call = "DrawIndexedPrimitive";
    if (!indices_) return invalid(NullRule::DrawWithoutStream, call, "no index buffer");
    if (!indices_->alive())
        return invalid(NullRule::ReleasePastZero, call, "index buffer released while bound");
    const D3DINDEXBUFFER_DESC& desc = indices_->desc();
    const UINT size = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    if ((std::uint64_t{startIndex} + indexCount) * size > desc.Size)
        return invalid(NullRule::DrawOutOfBounds, call, "indices beyond the index buffer");
    const BYTE* data = indices_->data() + static_cast<size_t>(startIndex) * size;
    for (UINT i = 0; i < indexCount; ++i) {
        std::uint32_t index = 0;
        if (size == 2)
            index = static_cast<std::uint32_t>(data[2 * i] | (data[2 * i + 1] << 8));
        else
            index = static_cast<std::uint32_t>(data[4 * i]) | (std::uint32_t{data[4 * i + 1]} << 8) |
                    (std::uint32_t{data[4 * i + 2]} << 16) | (std::uint32_t{data[4 * i + 3]} << 24);
        if (index < minIndex || index - minIndex >= numVertices)
            return invalid(NullRule::DrawOutOfBounds, call, "index outside minIndex+numVertices");
    }
    return checkStreamRange(call, baseVertexIndex_ + minIndex, numVertices);
}

void NullDevice::countDraw(UINT primitives) {
    ++counters_.drawCalls;
    counters_.primitives += primitives;
}

HRESULT NullDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const auto done = [&](HRESULT hr) {
        return record("DrawPrimitive", hr, type, startVertex, primitiveCount);
    };
    HRESULT hr = checkDraw("DrawPrimitive");
    if (FAILED(hr)) return done(hr);
    if (!validPrimitive(type) || primitiveCount == 0)
        return done(invalid(NullRule::InvalidArgument, "DrawPrimitive", "bad primitive"));
    hr = checkStreamRange("DrawPrimitive", startVertex, vertexCount(type, primitiveCount));
    if (FAILED(hr)) return done(hr);
    countDraw(primitiveCount);
    return done(S_OK);
}

HRESULT NullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) {
    const auto done = [&](HRESULT hr) {
        return record("DrawIndexedPrimitive", hr, type, minIndex, numVertices, startIndex,
                      primitiveCount);
    };
    HRESULT hr = checkDraw("DrawIndexedPrimitive");
    if (FAILED(hr)) return done(hr);
    if (!validPrimitive(type) || primitiveCount == 0)
        return done(invalid(NullRule::InvalidArgument, "DrawIndexedPrimitive", "bad primitive"));
    hr = checkIndexedDraw(minIndex, numVertices, startIndex, vertexCount(type, primitiveCount));
    if (FAILED(hr)) return done(hr);
    countDraw(primitiveCount);
    return done(S_OK);
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                    const void* vertices, UINT stride) {
    const auto done = [&](HRESULT hr) {
        return record("DrawPrimitiveUP", hr, type, primitiveCount, address(vertices), stride);
    };
    HRESULT hr = checkDraw("DrawPrimitiveUP");
    if (FAILED(hr)) return done(hr);
    if (!validPrimitive(type) || primitiveCount == 0 || !vertices || stride == 0)
        return done(invalid(NullRule::InvalidArgument, "DrawPrimitiveUP", "bad arguments"));
    // The platform unbinds stream 0 after a draw from user memory.
    safeRelease(streams_[0].buffer);
    streams_[0].stride = 0;
    countDraw(primitiveCount);
    return done(S_OK);
}
