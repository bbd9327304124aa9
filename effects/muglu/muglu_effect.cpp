#include "effects/muglu/muglu_effect.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "effects/common/flat_states.h"
#include "effects/muglu/muglu_grid.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/args.h"
#include "script/show_state.h"

constexpr int kSide = MugluGrid::kSide;

MugluEffect::MugluEffect()
    : namedTracks_{{{"colour", &colour_},
                    {"trackoffset1", &trackOffset1_},
                    {"trackoffset2", &trackOffset2_},
                    {"trackradius1", &trackRadius1_},
                    {"trackradius2", &trackRadius2_},
                    {"radius1", &radius1_},
                    {"radius2", &radius2_}}} {
    trackOffset1_.addKey({0.0f, 0.5f, 0.5f, 0.0f});
    trackOffset2_.addKey({0.0f, 0.5f, 0.5f, 0.0f});
    radius1_.addKey({0.0f, 0.1f, 0.1f, 0.0f});
    radius2_.addKey({0.0f, 0.1f, 0.1f, 0.0f});
    trackRadius1_.addKey({0.0f, 0.3f, 0.6f, 0.0f});
    trackRadius2_.addKey({0.0f, 0.6f, 0.3f, 0.0f});
    colour_.addKey({0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
}

bool MugluEffect::init(int phase, lua_State* L) {
    if (phase == 1) {
        // Stable, so keys given in time order keep the order they were added in.
        for (KeyTrack* t : std::initializer_list<KeyTrack*>{
                 &colour_, &trackOffset1_, &trackOffset2_, &trackRadius1_, &trackRadius2_,
                 &radius1_, &radius2_})
            t->sortKeys();
        if (!L) return true;
        Show& show = showOf(L);
        if (MugluGrid* grid = MugluGrid::of(show)) grid->ensure(show);
        return true;
    }
    if (phase != 0 || !L) return true;
    const int top = lua_gettop(L);
    if (top >= 2) {
        const char* name = argString(L, 2);
        texture_ = name ? showOf(L).textures.findTexture(name) : -1;
    }
    if (top >= 3) sourceBlend_ = static_cast<DWORD>(argInt(L, 3));
    if (top >= 4) destBlend_ = static_cast<DWORD>(argInt(L, 4));
    if (top >= 5) {
        const DWORD filter = argInt(L, 5) != 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        minFilter_ = mipFilter_ = magFilter_ = filter;
    }
    return true;
}

MugluEffect::Centres MugluEffect::centresAt(float a, float t) const {
    const TrackVector tr1 = trackRadius1_.valueAt(t), tr2 = trackRadius2_.valueAt(t);
    const TrackVector o1 = trackOffset1_.valueAt(t), o2 = trackOffset2_.valueAt(t);
    const float c = std::cos(a), s = std::sin(a);
    return {o1.x + tr1.x * c, o1.y + tr1.y * s * c, o2.x + tr2.x * c * c, o2.y + tr2.y * s};
}

namespace {

// One row of grid points: U and V moved toward the centre (cx, cy) by (rx, ry) along the
// direction to it. A point exactly on the centre has no direction (dx = dy = 0): dividing
// by 1 instead of 0 leaves it where it is. The vector form gives the same floats as the
// plain one (square root and division are exactly rounded in both).
#if defined(__SSE2__)
inline void pull(float* u, float* v, float cx, float cy, float rx, float ry) {
    const __m128 centreX = _mm_set1_ps(cx), centreY = _mm_set1_ps(cy);
    const __m128 pullX = _mm_set1_ps(rx), pullY = _mm_set1_ps(ry);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (int i = 0; i < kSide; i += 4) {
        const __m128 pu = _mm_load_ps(u + i), pv = _mm_load_ps(v + i);
        const __m128 dx = _mm_sub_ps(centreX, pu), dy = _mm_sub_ps(centreY, pv);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
        const __m128 onCentre = _mm_cmpeq_ps(d, zero);
        const __m128 safe = _mm_or_ps(_mm_and_ps(onCentre, one), _mm_andnot_ps(onCentre, d));
        _mm_store_ps(u + i, _mm_add_ps(pu, _mm_mul_ps(_mm_div_ps(dx, safe), pullX)));
        _mm_store_ps(v + i, _mm_add_ps(pv, _mm_mul_ps(_mm_div_ps(dy, safe), pullY)));
    }
}
#else
inline void pull(float* u, float* v, float cx, float cy, float rx, float ry) {
    for (int i = 0; i < kSide; ++i) {
        const float dx = cx - u[i], dy = cy - v[i];
        const float d = std::sqrt(dx * dx + dy * dy);
        const float safe = d == 0.0f ? 1.0f : d;
        u[i] = u[i] + (dx / safe) * rx;
        v[i] = v[i] + (dy / safe) * ry;
    }
}
#endif

// The row's two white colours and texture coordinates; the positions are not touched.
// (diffuse, specular, tu, tv) lie together at offset 16, one 16-byte store per vertex.
#if defined(__SSE2__)
inline void writeRow(MugluVertex* row, const float* u, const float* v) {
    static_assert(offsetof(MugluVertex, diffuse) == 16 && offsetof(MugluVertex, tv) == 28);
    const __m128 white = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int i = 0; i < kSide; i += 2) {
        const __m128 uv = _mm_unpacklo_ps(_mm_load_ss(u + i), _mm_load_ss(v + i));
        const __m128 uv1 = _mm_unpacklo_ps(_mm_load_ss(u + i + 1), _mm_load_ss(v + i + 1));
        _mm_storeu_ps(reinterpret_cast<float*>(&row[i].diffuse), _mm_movelh_ps(white, uv));
        _mm_storeu_ps(reinterpret_cast<float*>(&row[i + 1].diffuse), _mm_movelh_ps(white, uv1));
    }
}
#else
inline void writeRow(MugluVertex* row, const float* u, const float* v) {
    for (int i = 0; i < kSide; ++i) {
        row[i].diffuse = 0xFFFFFFFF;
        row[i].specular = 0xFFFFFFFF;
        row[i].tu = u[i];
        row[i].tv = v[i];
    }
}
#endif

}  // namespace

void MugluEffect::warp(float a, float t, MugluVertex* vertices) const {
    const Centres c = centresAt(a, t);
    const TrackVector r1 = radius1_.valueAt(t), r2 = radius2_.valueAt(t);
    alignas(32) float u[kSide], v[kSide];
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            u[i] = static_cast<float>(i) / kSide;
            v[i] = static_cast<float>(j) / kSide;
        }
        pull(u, v, c.x1, c.y1, r1.x, r1.y);
        pull(u, v, c.x2, c.y2, r2.x, r2.y);
        writeRow(vertices + j * kSide, u, v);
    }
}

void MugluEffect::updateGrid(IDirect3DVertexBuffer8* vb, float angle, float time) {
    if (!vb) return;
    BYTE* data = nullptr;
    if (FAILED(vb->Lock(0, MugluGrid::kVertexBytes, &data, 0)) || !data) return;
    warp(angle, time, reinterpret_cast<MugluVertex*>(data));
    vb->Unlock();
}

void MugluEffect::applyStates(IDirect3DDevice8* d, const TextureLibrary& textures) const {
    applyFlatStates(d, textures,
                    {texture_, minFilter_, mipFilter_, magFilter_, sourceBlend_, destBlend_});
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void MugluEffect::render(Show& show, float time, float intervalStart) {
    IDirect3DDevice8* d = show.device;
    // Without the grid (its creation failed, or the registry released it and no phase 1
    // has built it again) there is nothing that may be drawn.
    const MugluGrid* grid = MugluGrid::of(show);
    if (!grid || !grid->ready()) return;
    applyStates(d, show.textures);
    updateGrid(grid->vertexBuffer(), time - intervalStart, time);
    d->SetVertexShader(MugluGrid::kVertexFormat);
    d->SetStreamSource(0, grid->vertexBuffer(), sizeof(MugluVertex));
    d->SetIndices(grid->indexBuffer(), 0);
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, MugluGrid::kVertices, 0,
                            MugluGrid::kTriangles);
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}
