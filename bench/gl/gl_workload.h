// The benchmark's scene: 200 textured, lit meshes, each a small grid, drawn with the state
// changes a scene layer makes per mesh (world matrix, material, texture, blending).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d/d3d8types.h"

namespace bench {

constexpr int kDraws = 200;
constexpr int kGrid = 8;  // quads per side of a mesh
constexpr int kTextures = 4, kMaterials = 4;
constexpr unsigned kWidth = 640, kHeight = 480;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct Workload {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<D3DMATRIX> worlds;  // one per draw
    D3DMATRIX view, projection;
    D3DMATERIAL8 materials[kMaterials];
    std::vector<std::uint32_t> texels[kTextures];  // 64 x 64 A8R8G8B8
    D3DLIGHT8 light;
};

Workload makeWorkload();
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// Material and texture of draw i; every fourth draw is blended.
inline int materialOf(int i) { return i % kMaterials; }
inline int textureOf(int i) { return (i / 2) % kTextures; }
inline bool blendedDraw(int i) { return i % 4 == 3; }

}  // namespace bench
