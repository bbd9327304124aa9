/*
 * Sets filtering, reflection mapping and blending on the current device, and does nothing while
 * there is none.
 */
#include "resources/buffers/render_states.h"

#include "resources/buffers/current_device.h"

namespace {
// The stage states in force before the last switch-on; one pair for the whole program.
DWORD g_savedTransformFlags = 0;
DWORD g_savedTexCoordIndex = 0;
}  // namespace

void setDefaultTextureFilters() {
    IDirect3DDevice8* device = currentDevice();
    if (!device) return;
    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
}

void setReflectionMapping(DWORD stage, DWORD on) {
    IDirect3DDevice8* device = currentDevice();
    if (!device) return;
    // Only the low byte counts: 0x101 switches on, 2 switches off.
    if ((on & 0xff) == 1) {
        // The reflection vector's x and y scaled by 0.4 and moved by half a texture, v flipped.
        const D3DMATRIX scale{{{0.4f, 0, 0, 0}, {0, -0.4f, 0, 0}, {0, 0, 0, 0}, {0.5f, -0.5f, 0, 1}}};
        // Row four adds the shift: a reflection x of -1 gives -0.4 + 0.5 = 0.1, and an x of 1
        // gives 0.9.
        device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &scale);
        // Both reads must come before the two writes below, or the slots would hold the
        // reflection's own states.
        device->GetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, &g_savedTransformFlags);
        device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &g_savedTexCoordIndex);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    } else {
        // The texture matrix is left as it was set; the restored flags decide whether it applies.
        // Before any switch-on both slots are 0, which means no transform and coordinate set 0.
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, g_savedTransformFlags);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, g_savedTexCoordIndex);
    }
}

void setBlendFactors(DWORD source, DWORD destination) {
    IDirect3DDevice8* device = currentDevice();
    if (!device) return;
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}
