/*
 * Sets small groups of Direct3D 8 states in one call each. The functions keep nothing themselves:
 * what reflection mapping replaces goes into the caller's ReflectionSave, which the switch-on
 * fills and the switch-off reads. A null device makes each of them do nothing.
 */
#include "resources/buffers/render_states.h"

void setDefaultTextureFilters(IDirect3DDevice8* device) {
    if (!device) return;
    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
}

void setReflectionMapping(IDirect3DDevice8* device, ReflectionSave& saved, DWORD stage,
                          DWORD on) {
    if (!device) return;
    // Just the low byte counts: 0x101 switches on, 0x100 and 2 switch off.
    if ((on & 0xff) == 1) {
        // The reflection vector's x and y scaled by 0.4 and moved by half a texture, v flipped.
        const D3DMATRIX scale{{{0.4f, 0, 0, 0}, {0, -0.4f, 0, 0}, {0, 0, 0, 0}, {0.5f, -0.5f, 0, 1}}};
        // For x from -1 to 1, u = 0.4x + 0.5 runs from 0.1 to 0.9.
        device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &scale);
        // Both reads must come before the writes below; a second switch-on with the same save
        // would overwrite the original states with the reflection ones.
        device->GetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, &saved.transformFlags);
        device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &saved.texCoordIndex);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    } else {
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, saved.transformFlags);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, saved.texCoordIndex);
    }
}

void setBlendFactors(IDirect3DDevice8* device, DWORD source, DWORD destination) {
    if (!device) return;
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}
