/*
 * Builds the scene that both renderers draw, from fixed formulas, so every run gets the same
 * input. One grid mesh is shared by all draws, and each draw places it with its own world matrix.
 * Matrices follow the Direct3D convention of row vectors, with the translation in the last row.
 */
#include "bench/gl/gl_workload.h"

#include <cmath>

namespace bench {

// For row vectors the product applies `a` first, then `b`. The sum starts from a zeroed matrix.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Workload makeWorkload() {
    Workload w{};
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x) {
            const float fx = float(x) / kGrid - 0.5f, fy = float(y) / kGrid - 0.5f;
            w.vertices.push_back({fx, fy, 0.1f * std::sin(fx * 6.0f), 0.0f, 0.0f, -1.0f, fx + 0.5f, fy + 0.5f});
        }
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // Corners of one quad: the first has a = 0, b = 1, c = 9, d = 10, giving triangles 0,
            // 9, 1 and 1, 9, 10. Both are clockwise with y up, so culling keeps them.
            const std::uint16_t a = std::uint16_t(y * (kGrid + 1) + x), b = std::uint16_t(a + 1),
                                c = std::uint16_t(a + kGrid + 1), d = std::uint16_t(c + 1);
            for (std::uint16_t i : {a, c, b, b, c, d}) w.indices.push_back(i);
        }
    for (int i = 0; i < kDraws; ++i) {
        D3DMATRIX m{};
        const float s = 0.35f, angle = float(i) * 0.1f;
        m.m[0][0] = s * std::cos(angle);
        m.m[0][1] = s * std::sin(angle);
        m.m[1][0] = -s * std::sin(angle);
        m.m[1][1] = s * std::cos(angle);
        m.m[2][2] = s;
        // Draws fill 20 columns and 10 rows at three depths: draw 45 lies at x = -1.8, y = -1.0, z
        // = 6.
        m.m[3][0] = float(i % 20) * 0.4f - 3.8f;
        m.m[3][1] = float(i / 20) * 0.4f - 1.8f;
        m.m[3][2] = 6.0f + float(i % 3);
        m.m[3][3] = 1.0f;
        w.worlds.push_back(m);
    }
    w.view = D3DMATRIX{};
    for (int i = 0; i < 4; ++i) w.view.m[i][i] = 1.0f;
    // The vertical field of view is 1 radian, and 0.75 is 480 / 640. Depth 1 maps to 0 and depth
    // 100 to 1.
    const float ys = 1.0f / std::tan(0.5f), xs = ys * 0.75f, zn = 1.0f, zf = 100.0f;
    w.projection = D3DMATRIX{};
    w.projection.m[0][0] = xs;
    w.projection.m[1][1] = ys;
    w.projection.m[2][2] = zf / (zf - zn);
    w.projection.m[2][3] = 1.0f;
    w.projection.m[3][2] = -zn * zf / (zf - zn);
    for (int m = 0; m < kMaterials; ++m) {
        const float t = float(m) / kMaterials;
        w.materials[m] = D3DMATERIAL8{};
        // Only material 3 is half transparent, and it falls on exactly the blended draws.
        w.materials[m].Diffuse = {0.5f + t, 1.0f - t, 0.5f, m == 3 ? 0.5f : 1.0f};
        w.materials[m].Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    }
    // The factor t + 3 makes the textures differ in red: texel 100 of texture 1 is 0xFF906400.
    for (int t = 0; t < kTextures; ++t) {
        w.texels[t].resize(64 * 64);
        for (int i = 0; i < 64 * 64; ++i)
            w.texels[t][size_t(i)] = 0xFF000000u | std::uint32_t((i * (t + 3)) & 0xFF) << 16 | std::uint32_t(i & 0xFF) << 8;
    }
    w.light = D3DLIGHT8{};
    w.light.Type = D3DLIGHT_DIRECTIONAL;
    w.light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    w.light.Direction = {0.3f, -0.2f, 1.0f};
    return w;
}

}  // namespace bench
