/*
 * Keeps one vertex buffer and one index buffer that hold a flat grid over the viewport, built on
 * demand and shared by all callers. ensure makes and fills both through the buffer registry and
 * records the registry's generation; ready and the two accessors compare that number, so a
 * released grid reads as missing until ensure runs again. The index values rely on the vertices
 * being filled row by row.
 */
#include "effects/muglu/muglu_grid.h"

#include "resources/buffers/buffer_registry.h"
#include "resources/buffers/current_device.h"

namespace MugluGrid {
namespace {

struct Grid {
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    unsigned generation = 0;  // the registry's when the buffers were made
};

Grid& grid() {
    static Grid g;
    return g;
}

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

bool ready() {
    const Grid& g = grid();
    return g.vertices && g.generation == BufferRegistry::generation();
}

IDirect3DVertexBuffer8* vertexBuffer() { return ready() ? grid().vertices : nullptr; }
IDirect3DIndexBuffer8* indexBuffer() { return ready() ? grid().indices : nullptr; }

bool ensure() {
    if (ready()) return true;
    Grid& g = grid();
    g = Grid{};  // buffers of an earlier generation are gone with the registry's releaseAll
    IDirect3DDevice8* device = currentDevice();
    if (!device) return false;
    D3DVIEWPORT8 viewport{};
    // The size is baked into the positions here; a later viewport change does not reach the grid
    // until it is rebuilt.
    device->GetViewport(&viewport);
    IDirect3DVertexBuffer8* vb = BufferRegistry::createVertexBuffer(
        kVertexBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED);
    IDirect3DIndexBuffer8* ib = BufferRegistry::createIndexBuffer(
        kIndexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    // The order matters: a null buffer ends the test before either fill would lock it.
    if (!vb || !ib || !fillVertices(vb, static_cast<float>(viewport.Width),
                                    static_cast<float>(viewport.Height)) ||
        !fillIndices(ib)) {
        BufferRegistry::releaseVertexBuffer(vb);
        BufferRegistry::releaseIndexBuffer(ib);
        return false;
    }
    // Stored only after both fills, so a half-made grid cannot pass ready.
    g.vertices = vb;
    g.indices = ib;
    g.generation = BufferRegistry::generation();
    return true;
}

}  // namespace MugluGrid
