// The null device's resources, render targets, streams and drawing. Draws are checked
// against the platform's rules and the bound buffers, then counted; nothing is rasterised.
#include "platform/d3d/null/null_device.h"

#include "platform/d3d/null/null_direct3d.h"

namespace {

// The call log stores arguments as 64-bit integers. Going through uintptr_t keeps a 32-bit pointer
// from being sign-extended, so equal pointers give equal numbers.
std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

// ---- resources ----

HRESULT NullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    // levels is overwritten below and the lambda captures by reference, so the caller's value
    // needs its own copy. A call made with 0, the platform's way to ask for the full mip chain, is
    // thus logged with 0 and not with the resolved count.
    const UINT requestedLevels = levels;
    // Each return goes through here, so refused and forced failures are logged with the same
    // arguments as a success.
    const auto done = [&](HRESULT hr) {
        return record("CreateTexture", hr, width, height, requestedLevels, usage, format, pool);
    };
    HRESULT hr;
    if (!texture) return done(invalid(NullRule::InvalidArgument, "CreateTexture", "no out"));
    *texture = nullptr;
    // Placed after *texture is cleared, so a forced failure still leaves the caller a null
    // pointer, and before the check, so it reports no broken rule.
    if (takeFault("CreateTexture", &hr)) return done(hr);
    const d3d::Check check = d3d::checkCreateTexture(caps_, width, height, usage, format, pool);
    if (!check.ok()) return done(refuse(check, "CreateTexture"));
    // Resolved only once the check has accepted the size; the texture is built with this count.
    levels = d3d::textureLevels(width, height, levels);
    *texture = new NullTexture(this, width, height, levels, usage, format, pool);
    return done(S_OK);
}

// A buffer of `desc`, recorded as `call` with the arguments it was given.
template <class Buffer, class Interface, class Desc>
HRESULT NullDevice::createBuffer(const char* call, const d3d::Check& check, const Desc& desc,
                                 DWORD detail, Interface** out) {
    // The order matches both public methods: length, usage, then the FVF or the index format as
    // detail, then the pool.
    const auto done = [&](HRESULT hr) {
        return record(call, hr, desc.Size, desc.Usage, detail, desc.Pool);
    };
    HRESULT hr;
    if (!out) return done(invalid(NullRule::InvalidArgument, call, "no out"));
    *out = nullptr;
    if (takeFault(call, &hr)) return done(hr);
    // The caller worked out the check before this function ran, but it is reported only here. A
    // null out pointer or a forced failure therefore hides a bad argument.
    if (!check.ok()) return done(refuse(check, call));
    *out = new Buffer(this, desc);
    return done(S_OK);
}

HRESULT NullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    // Filled by position, so the order must follow the structure: format, type, usage, pool, size,
    // FVF. A vertex buffer has no pixel format.
    const D3DVERTEXBUFFER_DESC desc{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    return createBuffer<NullVertexBuffer>("CreateVertexBuffer",
                                          d3d::checkCreateVertexBuffer(length, usage, fvf, pool),
                                          desc, fvf, buffer);
}

HRESULT NullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
    // The format is kept because checkIndexedDraw reads it back to find how wide one index is.
    const D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    return createBuffer<NullIndexBuffer>("CreateIndexBuffer",
                                         d3d::checkCreateIndexBuffer(length, usage, format, pool),
                                         desc, format, buffer);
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
    const d3d::Check check = d3d::checkCreateDepthStencil(width, height, format, multiSample);
    // Nothing has been allocated up to this point, so a refusal has nothing to free.
    if (!check.ok()) return done(refuse(check, "CreateDepthStencilSurface"));
    *surface = new NullSurface(
        this, d3d::surfaceDescOf(format, D3DUSAGE_DEPTHSTENCIL, width, height), false);
    return done(S_OK);
}

HRESULT NullDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
    const auto done = [&](HRESULT hr) {
        return record("SetRenderTarget", hr, address(target), address(depth));
    };
    HRESULT hr;
    if (takeFault("SetRenderTarget", &hr)) return done(hr);
    // A null target keeps the current one; the depth buffer is always replaced.
    NullSurface* rt = target ? ours<NullSurface>(target) : targets_.target;
    // z is null both when no depth buffer was asked for and when the surface is not ours; the next
    // test uses depth to tell them apart. With depth null the call goes on and unbinds the depth
    // buffer. With depth from another device, z is null while depth is not, and the call is
    // refused.
    NullSurface* z = depth ? ours<NullSurface>(depth) : nullptr;
    if (!rt || !rt->isAlive() || (depth && (!z || !z->isAlive())))
        return done(invalid(NullRule::InvalidArgument, "SetRenderTarget", "not a live surface"));
    // Tested after the surfaces, so a call that breaks both rules reports only the bad surface.
    if (recording())
        return done(invalid(NullRule::StateBlockMisuse, "SetRenderTarget", "while recording"));
    const d3d::Check check = d3d::checkSetRenderTarget(rt->desc(), z ? &z->desc() : nullptr);
    if (!check.ok()) return done(refuse(check, "SetRenderTarget"));
    // The first change of state in this method: all refusals return above and leave the old
    // targets bound.
    bindTargets(targets_, rt, z);
    return done(S_OK);
}

// ---- streams ----

HRESULT NullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // Must come before streams_ is indexed: stream 7 is the last one accepted, 8 is refused.
    if (stream >= kStreams)
        return record("SetStreamSource",
                      invalid(NullRule::InvalidArgument, "SetStreamSource", "bad stream"),
                      stream, address(buffer), stride);
    auto* vb = ours<NullVertexBuffer>(buffer);
    // A null buffer passes, since that is how a stream is unbound; only a non-null pointer that is
    // foreign or dead is refused.
    if (buffer && (!vb || !vb->alive()))
        return record("SetStreamSource",
                      invalid(NullRule::InvalidArgument, "SetStreamSource", "not a live buffer"),
                      stream, address(buffer), stride);
    // Taken before the old buffer is released. If the same buffer is set again and the stream
    // holds its last reference, the other order would destroy it before it is bound.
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
    // The new reference comes first for the same reason as in SetStreamSource.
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

HRESULT NullDevice::checkDraw(const char* call, D3DPRIMITIVETYPE type, UINT primitives) {
    // The second check runs only if the first passes, so a call reports one broken rule at most.
    // Callers also rely on the type and count being accepted before they pass them to
    // primitiveVertices.
    d3d::Check check = d3d::checkDraw(inScene_, recording(), state_.vertexShader);
    if (check.ok()) check = d3d::checkPrimitive(type, primitives);
    return check.ok() ? S_OK : refuse(check, call);
}

HRESULT NullDevice::checkStreamRange(const char* call, UINT firstVertex, UINT vertexCount) {
    // Only stream 0 is checked; buffers bound to other streams do not affect the result.
    const Stream& s = streams_[0];
    // Possible when the program releases more references than it owns, using up the stream's. The
    // pointer can still be asked because nullBury keeps dead objects in memory.
    if (s.buffer && !s.buffer->alive())
        return invalid(NullRule::ReleasePastZero, call, "stream 0 was released while bound");
    const UINT bytes = s.buffer ? s.buffer->desc().Size : 0;
    const d3d::Check check = d3d::checkStream(s.buffer != nullptr, bytes, s.stride,
                                              state_.vertexShader, firstVertex, vertexCount);
    return check.ok() ? S_OK : refuse(check, call);
}

HRESULT NullDevice::checkIndexedDraw(UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT indexCount) {
    const char* call = "DrawIndexedPrimitive";
    if (indices_ && !indices_->alive())
        return invalid(NullRule::ReleasePastZero, call, "index buffer released while bound");
    // With no index buffer an all-zero description stands in, so the range check can run and
    // refuse the draw without touching a null pointer.
    const D3DINDEXBUFFER_DESC desc = indices_ ? indices_->desc() : D3DINDEXBUFFER_DESC{};
    const UINT size = d3d::bytesPerPixel(desc.Format);
    d3d::Check check = d3d::checkIndexRange(indices_ != nullptr, desc.Size, size, startIndex,
                                            indexCount);
    // The indices may be read only after the range check has passed; otherwise indices_ could be
    // null or the read could run past the end of the buffer.
    if (check.ok()) {
        UINT lowest = 0, highest = 0;
        // Widened before multiplying so the byte offset does not wrap at 32 bits on a 64-bit
        // build. With 16-bit indices and startIndex 6, reading starts at byte 12.
        d3d::indexBounds(indices_->data() + size_t(startIndex) * size, size, indexCount, &lowest,
                         &highest);
        // Compares the values really used with the range the caller declared: minIndex 4 and
        // numVertices 4 promise indices 4 to 7. The base vertex is not part of these values.
        check = d3d::checkIndexValues(lowest, highest, minIndex, numVertices);
    }
    if (!check.ok()) return refuse(check, call);
    // Here the base vertex counts. With a base of 100, minIndex 4 and numVertices 4, stream 0 must
    // hold vertices 104 to 107.
    return checkStreamRange(call, baseVertexIndex_ + minIndex, numVertices);
}

// Reached only by draws that passed their checks, so refused draws appear in the call log but not
// in the counters.
void NullDevice::countDraw(UINT primitives) {
    ++counters_.drawCalls;
    counters_.primitives += primitives;
}

HRESULT NullDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const auto done = [&](HRESULT hr) {
        return record("DrawPrimitive", hr, type, startVertex, primitiveCount);
    };
    HRESULT hr = checkDraw("DrawPrimitive", type, primitiveCount);
    if (FAILED(hr)) return done(hr);
    // Turns primitives into vertices: 10 triangles need 30 as a list but 12 as a strip.
    hr = checkStreamRange("DrawPrimitive", startVertex,
                          d3d::primitiveVertices(type, primitiveCount));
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
    HRESULT hr = checkDraw("DrawIndexedPrimitive", type, primitiveCount);
    if (FAILED(hr)) return done(hr);
    // The same conversion gives the number of indices here, not of vertices; how many vertices are
    // used comes from numVertices.
    hr = checkIndexedDraw(minIndex, numVertices, startIndex,
                          d3d::primitiveVertices(type, primitiveCount));
    if (FAILED(hr)) return done(hr);
    countDraw(primitiveCount);
    return done(S_OK);
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                    const void* vertices, UINT stride) {
    const auto done = [&](HRESULT hr) {
        return record("DrawPrimitiveUP", hr, type, primitiveCount, address(vertices), stride);
    };
    HRESULT hr = checkDraw("DrawPrimitiveUP", type, primitiveCount);
    if (FAILED(hr)) return done(hr);
    // No buffer range is checked, as the vertices come from the caller's memory, whose size is not
    // passed. A refusal returns before stream 0 is touched.
    const d3d::Check check = d3d::checkUserVertices(vertices, stride, state_.vertexShader);
    if (!check.ok()) return done(refuse(check, "DrawPrimitiveUP"));
    // The platform unbinds stream 0 after a draw from user memory.
    safeRelease(streams_[0].buffer);
    streams_[0].stride = 0;
    countDraw(primitiveCount);
    return done(S_OK);
}
