#include "effects/muglu/muglu_grid.h"

#include "effects/muglu/muglu_module.h"
#include "resources/buffers/buffer_registry.h"
#include "script/show_state.h"

namespace {

constexpr int kSide = MugluGrid::kSide;
constexpr UINT kVertexBytes = MugluGrid::kVertexBytes;
constexpr UINT kIndexBytes = MugluGrid::kIndexBytes;

// The nearest float to 1/63: positions run from 0 to the full width and height.
constexpr float kStep = 0.015873017f;

bool fillVertices(IDirect3DVertexBuffer8* buffer, float width, float height) {
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, kVertexBytes, &data, 0)) || !data) return false;
    auto* v = reinterpret_cast<MugluVertex*>(data);
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i, ++v) {
            v->x = static_cast<float>(i) * (width * kStep);
            v->y = static_cast<float>(j) * (height * kStep);
            v->z = 0.5f;
            v->rhw = 0.5f;
            v->diffuse = 0xFFFFFFFF;
            v->specular = 0xFFFFFFFF;
            // Divided by 64, not 63 like the positions: the last column sits on the right edge
            // with tu 63/64 = 0.984375. MugluEffect::warp starts from the same values.
            v->tu = static_cast<float>(i) / kSide;
            v->tv = static_cast<float>(j) / kSide;
        }
    }
    buffer->Unlock();
    return true;
}

bool fillIndices(IDirect3DIndexBuffer8* buffer) {
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, kIndexBytes, &data, 0)) || !data) return false;
    auto* out = reinterpret_cast<std::uint16_t*>(data);
    for (int r = 0; r < kSide - 1; ++r) {
        for (int c = 0; c < kSide - 1; ++c) {
            // Top left corner of the quad. For r = 1, c = 2 it is 66, giving the triangles 66, 67,
            // 130 and 130, 67, 131, both wound the same way. The largest index is 4030 + 65 =
            // 4095, which fits 16 bits.
            const auto a = static_cast<std::uint16_t>(kSide * r + c);
            *out++ = a;
            *out++ = static_cast<std::uint16_t>(a + 1);
            *out++ = static_cast<std::uint16_t>(a + kSide);
            *out++ = static_cast<std::uint16_t>(a + kSide);
            *out++ = static_cast<std::uint16_t>(a + 1);
            *out++ = static_cast<std::uint16_t>(a + kSide + 1);
        }
    }
    buffer->Unlock();
    return true;
}

}  // namespace

MugluGrid* MugluGrid::of(const Show& show) {
    return static_cast<MugluGrid*>(familyOf(show, mugluEffectModule()));
}

bool MugluGrid::ready() const {
    return vertices_ && buffers_ && generation_ == buffers_->generation();
}

IDirect3DVertexBuffer8* MugluGrid::vertexBuffer() const { return ready() ? vertices_ : nullptr; }
IDirect3DIndexBuffer8* MugluGrid::indexBuffer() const { return ready() ? indices_ : nullptr; }

bool MugluGrid::ensure(Show& show) {
    if (ready()) return true;
    // Buffers of an earlier generation are gone with the registry's releaseAll.
    vertices_ = nullptr;
    indices_ = nullptr;
    IDirect3DDevice8* device = show.device;
    if (!device) return false;
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    BufferRegistry& buffers = show.buffers;
    IDirect3DVertexBuffer8* vb = buffers.createVertexBuffer(
        device, kVertexBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED);
    IDirect3DIndexBuffer8* ib = buffers.createIndexBuffer(
        device, kIndexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    if (!vb || !ib || !fillVertices(vb, static_cast<float>(viewport.Width),
                                    static_cast<float>(viewport.Height)) ||
        !fillIndices(ib)) {
        buffers.releaseVertexBuffer(vb);
        buffers.releaseIndexBuffer(ib);
        return false;
    }
    vertices_ = vb;
    indices_ = ib;
    buffers_ = &buffers;
    generation_ = buffers.generation();
    width_ = viewport.Width;
    height_ = viewport.Height;
    return true;
}

void MugluGrid::restore(Show& show) {
    if (!ready() || !show.device) return;
    D3DVIEWPORT8 viewport{};
    if (FAILED(show.device->GetViewport(&viewport))) return;
    if (viewport.Width == width_ && viewport.Height == height_) return;
    // The texture coordinates are rewritten by the next frame's warp anyway.
    if (!fillVertices(vertices_, static_cast<float>(viewport.Width),
                      static_cast<float>(viewport.Height)))
        return;
    width_ = viewport.Width;
    height_ = viewport.Height;
}
