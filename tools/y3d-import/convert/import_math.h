// Small matrix helpers for the converter: column-vector 4x4 matrices of the import library,
// the mirror into left-handed coordinates, decomposition into the format's S, R, T.
#pragma once
#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector3.h>

#include <cmath>

namespace y3dimport {

// z -> -z on points, directions and whole transforms (S * m * S).
inline aiVector3D mirror(const aiVector3D& v) { return {v.x, v.y, -v.z}; }
inline aiMatrix4x4 mirror(const aiMatrix4x4& m) {
    aiMatrix4x4 r = m;
    r.a3 = -r.a3, r.b3 = -r.b3, r.c1 = -r.c1, r.c2 = -r.c2, r.c4 = -r.c4, r.d3 = -r.d3;
    return r;
}

struct Decomposed {
    aiVector3D position, scaling{1, 1, 1};
    aiQuaternion rotation;  // w, x, y, z
};

// m = T * R * S; a mirrored basis (negative determinant) turns into a negative x scale.
inline Decomposed decompose(const aiMatrix4x4& m) {
    Decomposed d;
    aiVector3D x(m.a1, m.b1, m.c1), y(m.a2, m.b2, m.c2), z(m.a3, m.b3, m.c3);
    d.position = {m.a4, m.b4, m.c4};
    d.scaling = {x.Length(), y.Length(), z.Length()};
    if (((x ^ y) * z) < 0) d.scaling.x = -d.scaling.x;
    for (float* s : {&d.scaling.x, &d.scaling.y, &d.scaling.z})
        if (*s == 0) *s = 1e-20f;
    x /= d.scaling.x, y /= d.scaling.y, z /= d.scaling.z;
    aiMatrix3x3 r(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    d.rotation = aiQuaternion(r);
    d.rotation.Normalize();
    return d;
}

inline bool finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(const aiMatrix4x4& m) {
    const float* p = &m.a1;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

}  // namespace y3dimport
