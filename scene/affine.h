// Matrix steps for the per-frame work on node matrices. Every node matrix is affine (its
// fourth column is 0, 0, 0, 1: built from scale, rotation and translation, or read from a
// node header), so these give exactly what the general D3DX operations give on such
// matrices (the same products summed in the same order; the division by w = 1 is exact),
// with the zero terms left out.
#pragma once
#include <cstring>

#include "platform/d3dx/d3dx8math.h"

// Four floats in one register; each lane rounds like the scalar operation on it.
typedef float Float4 __attribute__((vector_size(16)));
// What comparing two Float4 gives: -1 in the lanes where it holds, 0 elsewhere.
typedef int Int4 __attribute__((vector_size(16)));

inline Float4 splat(float v) { return Float4{v, v, v, v}; }
inline Float4 matrixRow(const D3DXMATRIX& m, int row) {
    Float4 r;
    std::memcpy(&r, m.m[row], sizeof r);
    return r;
}
// Row `row` of m: the first three lanes of r, then `last`.
inline void setMatrixRow(D3DXMATRIX& m, int row, Float4 r, float last) {
    r[3] = last;
    std::memcpy(m.m[row], &r, sizeof r);
}

// p transformed as a point by the affine m.
inline D3DXVECTOR3 transformAffine(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    const auto& e = m.m;
    return {p.x * e[0][0] + p.y * e[1][0] + p.z * e[2][0] + e[3][0],
            p.x * e[0][1] + p.y * e[1][1] + p.z * e[2][1] + e[3][1],
            p.x * e[0][2] + p.y * e[1][2] + p.z * e[2][2] + e[3][2]};
}

// a x b for affine a and b.
inline void multiplyAffine(D3DXMATRIX& out, const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        (i == 3 ? b.m[3][j] : 0.0f);
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    r.m[3][3] = 1.0f;
    out = r;
}
