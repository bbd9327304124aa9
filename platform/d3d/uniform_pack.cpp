/*
 * Turns device state into the float arrays a generated program reads, one function per array:
 * transforms, lighting and pixel constants. All writes go through put, which addresses the output
 * in vec4 slots laid out by the uniforms constants. Matrices follow the row-vector convention, so
 * products read left to right in the order they apply. The functions keep no state and write
 * straight into the caller's array, which must have the full size given in the header.
 */
#include "platform/d3d/uniform_pack.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace pipeline {

namespace {

// Slots count in vec4s, so slot 3 fills floats 12 to 15.
void put(float* out, int slot, float x, float y, float z, float w) {
    out[slot * 4 + 0] = x;
    out[slot * 4 + 1] = y;
    out[slot * 4 + 2] = z;
    out[slot * 4 + 3] = w;
}

void putColour(float* out, int slot, const D3DCOLORVALUE& c) { put(out, slot, c.r, c.g, c.b, c.a); }

// Reorders packed ARGB into r, g, b, a and scales to 0..1: 0x80FF0000 becomes (1, 0, 0, 0.502).
void putColour(float* out, int slot, D3DCOLOR c) {
    put(out, slot, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
        float(c >> 24) / 255.0f);
}

void putMatrix(float* out, int slot, const D3DMATRIX& m) {
    for (int r = 0; r < 4; ++r) put(out, slot + r, m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// Float-valued render states hold the bit pattern of the float. A numeric conversion would turn a
// stored 1.0 into 1065353216.
float asFloat(DWORD bits) { return std::bit_cast<float>(bits); }

// Row vector times matrix with w taken as 1, so row 3 adds the translation. The resulting w is not
// computed, which suits an affine matrix such as a view.
D3DVECTOR transformPoint(const D3DVECTOR& p, const D3DMATRIX& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

D3DVECTOR transformNormalised(const D3DVECTOR& v, const D3DMATRIX& m) {
    D3DVECTOR r{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
    float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // A zero direction stays zero instead of becoming NaN through a division by zero.
    if (len > 0.0f) r = {r.x / len, r.y / len, r.z / len};
    return r;
}

// Fills the seven slots of one light, matching kLightStride. Position and direction go through the
// view matrix alone, since lights are given in world space. Scalars ride in the spare w
// components: the type beside the position, the range beside the direction.
void packLight(float* out, int base, const D3DLIGHT8& l, const D3DMATRIX& view) {
    using namespace uniforms;
    putColour(out, base + 0, l.Diffuse);
    putColour(out, base + 1, l.Specular);
    putColour(out, base + 2, l.Ambient);
    D3DVECTOR p = transformPoint(l.Position, view);
    D3DVECTOR d = transformNormalised(l.Direction, view);
    put(out, base + 3, p.x, p.y, p.z, float(l.Type));
    put(out, base + 4, d.x, d.y, d.z, l.Range);
    put(out, base + 5, l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Falloff);
    // Theta and Phi are full cone angles, so the half-angle cosines can be compared directly with
    // the dot product of two unit vectors. A Phi of 90 degrees gives about 0.707.
    put(out, base + 6, std::cos(l.Theta * 0.5f), std::cos(l.Phi * 0.5f), 0.0f, 0.0f);
}

}  // namespace

// For row vectors the result applies a first, then b.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Builds the cofactors directly, which avoids a separate inverse and transpose. A scale of (2, 1,
// 1) has cofactors 1, 2, 2 on the diagonal and determinant 2, giving 0.5, 1, 1.
void normalMatrix(const D3DMATRIX& m, float out[3][3]) {
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float co[3][3] = {{e * i - f * h, f * g - d * i, d * h - e * g},
                            {c * h - b * i, a * i - c * g, b * g - a * h},
                            {b * f - c * e, c * d - a * f, a * e - b * d}};
    const float det = a * co[0][0] + b * co[0][1] + c * co[0][2];
    // (M^-1)^T is the cofactor matrix over the determinant.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out[r][k] = co[r][k] * inv;
}

void packTransforms(const D3DDeviceState& s, float* out) {
    using namespace uniforms;
    const D3DMATRIX& world = s.transforms[transformSlot(D3DTS_WORLD)];
    const D3DMATRIX& view = s.transforms[transformSlot(D3DTS_VIEW)];
    const D3DMATRIX& proj = s.transforms[transformSlot(D3DTS_PROJECTION)];
    const D3DMATRIX worldView = multiply(world, view);
    putMatrix(out, kWvp, multiply(worldView, proj));
    putMatrix(out, kWorldView, worldView);
    float n[3][3];
    normalMatrix(worldView, n);
    // Each three-component row takes a whole vec4 slot, with w unused.
    for (int r = 0; r < 3; ++r) put(out, kNormal + r, n[r][0], n[r][1], n[r][2], 0.0f);
    putMatrix(out, kTexture0, s.transforms[transformSlot(D3DTS_TEXTURE0)]);
    putMatrix(out, kTexture1, s.transforms[transformSlot(D3DTS_TEXTURE1)]);
    const D3DVIEWPORT8& v = s.viewport;
    // An empty viewport side counts as 1, because the reciprocals in the next slot would otherwise
    // be infinite.
    const float w = v.Width ? float(v.Width) : 1.0f, h = v.Height ? float(v.Height) : 1.0f;
    put(out, kViewport, float(v.X), float(v.Y), w, h);
    put(out, kViewportExtra, 1.0f / w, 1.0f / h, v.MinZ, v.MaxZ);
}

void packLighting(const D3DDeviceState& s, float* out) {
    using namespace uniforms;
    // Clears the light slots that no enabled light fills, so values from an earlier call cannot
    // remain in a reused array.
    std::memset(out, 0, sizeof(float) * kLightingCount * 4);
    putColour(out, kMatDiffuse, s.material.Diffuse);
    putColour(out, kMatAmbient, s.material.Ambient);
    putColour(out, kMatSpecular, s.material.Specular);
    putColour(out, kMatEmissive, s.material.Emissive);
    putColour(out, kAmbient, s.renderStates[D3DRS_AMBIENT]);
    put(out, kPower, s.material.Power, 0.0f, 0.0f, 0.0f);
    const D3DMATRIX& view = s.transforms[transformSlot(D3DTS_VIEW)];
    int n = 0;
    for (DWORD i = 0; i < D3D_LIGHT_SLOTS && n < kMaxLights; ++i) {
        if (!s.lightEnabled[i]) continue;
        // The slot follows n, not i, so enabled lights are packed without gaps: with lights 0 and
        // 3 enabled, they start at slots 6 and 13.
        packLight(out, kLights + kLightStride * n, s.lights[i], view);
        ++n;
    }
}

void packPixel(const D3DDeviceState& s, float* out) {
    using namespace uniforms;
    const DWORD* rs = s.renderStates;
    putColour(out, kTextureFactor, rs[D3DRS_TEXTUREFACTOR]);
    putColour(out, kFogColor, rs[D3DRS_FOGCOLOR]);
    // The alpha reference shares the slot of the fog values and stays in 0..255, unlike the
    // colours, which are scaled to 0..1.
    put(out, kFogParams, asFloat(rs[D3DRS_FOGSTART]), asFloat(rs[D3DRS_FOGEND]), asFloat(rs[D3DRS_FOGDENSITY]),
        float(rs[D3DRS_ALPHAREF] & 0xFF));
}

}  // namespace pipeline
