/*
 * Works out the byte size of a flexible-format vertex and, with that as the stride, a bounding
 * sphere over raw vertex data. The sphere takes two passes, the first for the mean position and
 * the second for the largest distance from it. Only the first three floats of each vertex are
 * read, so the position must lead the vertex.
 */
#include <cmath>
#include <cstring>

#include "platform/d3dx/d3dx8math.h"

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: size = 12; break;
        case D3DFVF_XYZRHW: size = 16; break;
        default: break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    // Each texture set counts as two floats: XYZ, normal, diffuse and two sets give 12 + 12 + 4 +
    // 16 = 44.
    size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return size;
}

HRESULT D3DXComputeBoundingSphere(const void* points, DWORD vertexCount, DWORD fvf,
                                  D3DXVECTOR3* centre, float* radius) {
    if (!centre || !radius) return D3DERR_INVALIDCALL;
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    if (!points || vertexCount == 0 || stride < 12) {
        *centre = D3DXVECTOR3(0, 0, 0);
        *radius = 1.0f;
        return D3DERR_INVALIDCALL;
    }
    const auto* bytes = static_cast<const BYTE*>(points);
    const auto position = [&](DWORD i) {
        float p[3];
        std::memcpy(p, bytes + static_cast<size_t>(i) * stride, sizeof p);  // may be unaligned
        return D3DXVECTOR3(p[0], p[1], p[2]);
    };
    // Summed in double, so that large vertex counts do not lose small coordinates to float
    // rounding.
    double sx = 0, sy = 0, sz = 0;
    for (DWORD i = 0; i < vertexCount; ++i) {
        const D3DXVECTOR3 p = position(i);
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    const D3DXVECTOR3 c(static_cast<float>(sx / vertexCount), static_cast<float>(sy / vertexCount),
                        static_cast<float>(sz / vertexCount));
    float largest = 0.0f;
    for (DWORD i = 0; i < vertexCount; ++i) {
        const D3DXVECTOR3 d = position(i) - c;
        largest = std::fmax(largest, D3DXVec3Length(&d));
    }
    *centre = c;
    *radius = largest;
    return S_OK;
}
