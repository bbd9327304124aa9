#include "effects/common/flat_states.h"

#include "resources/textures/texture_library.h"

void applyFlatStates(IDirect3DDevice8* d, const TextureLibrary& textures, const FlatStates& s) {
    textures.bindTexture(d, 0, s.texture);
    textures.bindTexture(d, 1, -1);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, s.minFilter);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, s.mipFilter);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, s.magFilter);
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
    d->SetRenderState(D3DRS_DESTBLEND, s.destBlend);
    d->SetRenderState(D3DRS_SRCBLEND, s.sourceBlend);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_SPECULARENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_ZENABLE, 0);
}
