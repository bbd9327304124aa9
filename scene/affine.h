// Steps for the per-frame work on node matrices. Every node matrix is affine (its fourth
// column is 0, 0, 0, 1: built from scale, rotation and translation, or read from a node
// header), so a product or a point through it gives exactly what the general D3DX operations
// give (the same products summed in the same order; the division by w = 1 is exact) with the
// zero terms left out. The work is done four floats at a time: each lane rounds like the
// scalar operation on it.
#pragma once
#include <cstring>

#include "platform/d3dx/d3dx8math.h"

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

// Point p through the affine m (p.x m(0) + p.y m(1) + p.z m(2) + m(3)), in the first three
// lanes.
inline Float4 throughAffine(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    return splat(p.x) * matrixRow(m, 0) + splat(p.y) * matrixRow(m, 1) +
           splat(p.z) * matrixRow(m, 2) + matrixRow(m, 3);
}
