// The grid every muglu effect draws through: 64 x 64 pre-transformed vertices spanning the
// viewport and the 63 x 63 quads between them as an indexed triangle list. One vertex buffer
// and one index buffer for the whole program, made through the buffer registry (which owns
// and finally releases them).
#pragma once
#include <cstdint>

#include "platform/d3d/d3d8.h"

struct MugluVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float tu, tv;
};
static_assert(sizeof(MugluVertex) == 32);

namespace MugluGrid {

constexpr int kSide = 64;                        // grid points per row and per column
constexpr UINT kVertices = kSide * kSide;        // 4096
constexpr UINT kQuads = (kSide - 1) * (kSide - 1);
constexpr UINT kIndices = kQuads * 6;            // 23814
constexpr UINT kTriangles = kQuads * 2;          // 7938
constexpr UINT kVertexBytes = kVertices * sizeof(MugluVertex);
constexpr UINT kIndexBytes = kIndices * sizeof(std::uint16_t);
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(kVertexBytes == 131072 && kIndexBytes == 47628 && kTriangles == 7938);

// Builds the grid on the current device's viewport unless a grid made since the registry's
// last releaseAll exists. False when the device cannot make or fill the buffers (nothing is
// kept then, and the next call tries again).
bool ensure();
// True while the buffers exist and may be drawn with.
bool ready();
IDirect3DVertexBuffer8* vertexBuffer();  // null unless ready()
IDirect3DIndexBuffer8* indexBuffer();

}  // namespace MugluGrid
