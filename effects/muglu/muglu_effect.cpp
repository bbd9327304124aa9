#include "effects/muglu/muglu_effect.h"

#include <cmath>
#include <initializer_list>

#include "effects/muglu/muglu_grid.h"
#include "platform/lua4/lua4.h"
#include "resources/buffers/current_device.h"
#include "resources/textures/texture_library.h"
#include "script/args.h"

using MugluGrid::kSide;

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
        MugluGrid::ensure();
        return true;
    }
    if (phase != 0 || !L) return true;
    const int top = lua_gettop(L);
    if (top >= 2) {
        const char* name = argString(L, 2);
        texture_ = name ? TextureLibrary::findTexture(name) : -1;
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
// direction to it. A point exactly on the centre has no direction and stays.
inline void pull(float* u, float* v, float cx, float cy, float rx, float ry) {
    for (int i = 0; i < kSide; ++i) {
        const float dx = cx - u[i], dy = cy - v[i];
        const float d = std::sqrt(dx * dx + dy * dy);
        const bool move = d != 0.0f;
        const float safe = move ? d : 1.0f;
        u[i] = move ? u[i] + (dx / safe) * rx : u[i];
        v[i] = move ? v[i] + (dy / safe) * ry : v[i];
    }
}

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
        MugluVertex* row = vertices + j * kSide;
        for (int i = 0; i < kSide; ++i) {
            row[i].diffuse = 0xFFFFFFFF;
            row[i].specular = 0xFFFFFFFF;
            row[i].tu = u[i];
            row[i].tv = v[i];
        }
    }
}

void MugluEffect::updateGrid(float angle, float time) {
    IDirect3DVertexBuffer8* vb = MugluGrid::vertexBuffer();
    if (!vb) return;
    BYTE* data = nullptr;
    if (FAILED(vb->Lock(0, MugluGrid::kVertexBytes, &data, 0)) || !data) return;
    warp(angle, time, reinterpret_cast<MugluVertex*>(data));
    vb->Unlock();
}

void MugluEffect::applyStates(IDirect3DDevice8* d) const {
    TextureLibrary::bindTexture(0, texture_);
    TextureLibrary::bindTexture(1, -1);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, minFilter_);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter_);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, magFilter_);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_DESTBLEND, destBlend_);
    d->SetRenderState(D3DRS_SRCBLEND, sourceBlend_);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_SPECULARENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void MugluEffect::render(float time, float intervalStart) {
    IDirect3DDevice8* d = currentDevice();
    // Without the grid (its creation failed, or the registry released it and no phase 1
    // has built it again) there is nothing that may be drawn.
    if (!d || !MugluGrid::ready()) return;
    applyStates(d);
    updateGrid(time - intervalStart, time);
    d->SetVertexShader(MugluGrid::kVertexFormat);
    d->SetStreamSource(0, MugluGrid::vertexBuffer(), sizeof(MugluVertex));
    d->SetIndices(MugluGrid::indexBuffer(), 0);
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, MugluGrid::kVertices, 0,
                            MugluGrid::kTriangles);
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}
