// The grid every muglu effect of a show draws through: 64 x 64 pre-transformed vertices
// spanning the viewport and the 63 x 63 quads between them as an indexed triangle list. One
// vertex buffer and one index buffer per show (the muglu module's effect family), made
// through the buffer registry (which owns and finally releases them). The buffers are
// managed and outlive a device reset; a reset to another back-buffer size rewrites the
// positions for the new viewport.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d8.h"
#include "script/effect_family.h"

class BufferRegistry;

struct MugluVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float tu, tv;
};
static_assert(sizeof(MugluVertex) == 32);

class MugluGrid final : public EffectFamily {
public:
    static constexpr int kSide = 64;                        // grid points per row and per column
    static constexpr UINT kVertices = kSide * kSide;        // 4096
    static constexpr UINT kQuads = (kSide - 1) * (kSide - 1);
    static constexpr UINT kIndices = kQuads * 6;            // 23814
    static constexpr UINT kTriangles = kQuads * 2;          // 7938
    static constexpr UINT kVertexBytes = kVertices * sizeof(MugluVertex);
    static constexpr UINT kIndexBytes = kIndices * sizeof(std::uint16_t);
    static constexpr DWORD kVertexFormat =
        D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

    // The grid of `show`; null when its module list has no muglu module.
    static MugluGrid* of(const Show& show);

    // Builds the grid on the show's device's viewport unless a grid made since the
    // registry's last releaseAll exists. False when the device cannot make or fill the
    // buffers (nothing is kept then, and the next call tries again).
    bool ensure(Show& show);
    // True while the buffers exist and may be drawn with.
    bool ready() const;
    IDirect3DVertexBuffer8* vertexBuffer() const;  // null unless ready()
    IDirect3DIndexBuffer8* indexBuffer() const;

    // After a device reset: when the viewport's size is not the one the positions were
    // written for, they are written again for it.
    void restore(Show& show) override;

private:
    IDirect3DVertexBuffer8* vertices_ = nullptr;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    const BufferRegistry* buffers_ = nullptr;  // the show's, which made them
    unsigned generation_ = 0;  // the registry's when the buffers were made
    DWORD width_ = 0, height_ = 0;  // the viewport the positions span
};
static_assert(MugluGrid::kVertexBytes == 131072 && MugluGrid::kIndexBytes == 47628 &&
              MugluGrid::kTriangles == 7938);
