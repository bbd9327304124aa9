/*
 * Fills a device state with its defaults and copies chosen parts of one state into another.
 * setDefaultDeviceState builds the whole state from the smaller default helpers, and the device
 * runs it whenever it applies present parameters. The masked copy moves just the entries whose
 * mask bits are set and leaves texture pointers to the copyMaskedState template, which lets its
 * caller adjust references first. Nothing here takes or releases a reference.
 */
#include "platform/d3d/device_state.h"

#include <bit>
#include <cstring>

namespace {

// Render states are stored as DWORDs, so float-valued ones keep their bit pattern: 1.0f is stored
// as 0x3F800000, not as 1.
DWORD floatBits(float value) { return std::bit_cast<DWORD>(value); }

void setDefaultRenderStates(DWORD* rs, bool autoDepthStencil) {
    // Clearing first gives every state not assigned below the value 0, and leaves nothing from
    // before a reset.
    std::memset(rs, 0, sizeof(DWORD) * D3D_RENDERSTATE_COUNT);
    rs[D3DRS_ZENABLE] = autoDepthStencil ? TRUE : FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGSTART] = floatBits(0.0f);
    rs[D3DRS_FOGEND] = floatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = floatBits(1.0f);
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;   // vertex colour 1
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;  // vertex colour 2
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = 1;  // add
}

void setDefaultStageStates(DWORD* ss, DWORD stage) {
    std::memset(ss, 0, sizeof(DWORD) * D3D_TEXTURESTAGESTATE_COUNT);
    // Only stage 0 is active by default. Stage 1 is disabled, which ends the texture cascade
    // there.
    ss[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ss[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts out reading the coordinate set with its own number.
    ss[D3DTSS_TEXCOORDINDEX] = stage;
    ss[D3DTSS_ADDRESSU] = 1;  // wrap
    ss[D3DTSS_ADDRESSV] = 1;
    ss[D3DTSS_ADDRESSW] = 1;
    ss[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ss[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DTSS_MAXANISOTROPY] = 1;
    ss[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    ss[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ss[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ss[D3DTSS_RESULTARG] = D3DTA_CURRENT;
}

}  // namespace

// Maps sparse enum values to dense array indices. D3DTS_TEXTURE2 gives 3 + 2 = 5, and
// D3DTS_TEXTURE7 gives 10, the last of the 11 slots. Callers must test for -1 before indexing.
int transformSlot(D3DTRANSFORMSTATETYPE state) {
    switch (state) {
        case D3DTS_WORLD: return 0;
        case D3DTS_VIEW: return 1;
        case D3DTS_PROJECTION: return 2;
        default: break;
    }
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        return 3 + static_cast<int>(state - D3DTS_TEXTURE0);
    return -1;
}

D3DMATRIX identityMatrix() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

D3DLIGHT8 defaultLight() {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

void setDefaultDeviceState(D3DDeviceState& state, bool autoDepthStencil, UINT width,
                           UINT height) {
    setDefaultRenderStates(state.renderStates, autoDepthStencil);
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
        setDefaultStageStates(state.stageStates[s], s);
        // Overwrites the pointer without releasing it, so an owner that holds references must drop
        // them first, as Device::Reset does through releaseBindings.
        state.textures[s] = nullptr;
    }
    for (auto& m : state.transforms) m = identityMatrix();
    for (DWORD i = 0; i < D3D_LIGHT_SLOTS; ++i) {
        state.lights[i] = defaultLight();
        state.lightDefined[i] = false;
        state.lightEnabled[i] = false;
    }
    state.material = D3DMATERIAL8{};
    state.viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
    state.vertexShader = 0;
}

void copyMaskedStatesExceptTextures(const D3DStateMask& mask, const D3DDeviceState& from,
                                    D3DDeviceState& to) {
    for (DWORD i = 0; i < D3D_RENDERSTATE_COUNT; ++i)
        if (mask.renderStates.test(i)) to.renderStates[i] = from.renderStates[i];
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s)
        for (DWORD t = 0; t < D3D_TEXTURESTAGESTATE_COUNT; ++t)
            if (mask.hasStage(s, t)) to.stageStates[s][t] = from.stageStates[s][t];
    for (DWORD i = 0; i < D3D_TRANSFORM_SLOTS; ++i)
        if (mask.transforms.test(i)) to.transforms[i] = from.transforms[i];
    for (DWORD i = 0; i < D3D_LIGHT_SLOTS; ++i) {
        // The defined flag travels with the light's values, so copying a light that was not
        // defined in `from` makes it undefined in `to` as well.
        if (mask.lights.test(i)) {
            to.lights[i] = from.lights[i];
            to.lightDefined[i] = from.lightDefined[i];
        }
        if (mask.lightEnables.test(i)) {
            to.lightEnabled[i] = from.lightEnabled[i];
            // Runs after the copy above and can only add the flag. If just the enable bit is
            // masked, a light defined in `from` becomes defined in `to` but keeps the values `to`
            // already had.
            to.lightDefined[i] = to.lightDefined[i] || from.lightDefined[i];
        }
    }
    if (mask.material) to.material = from.material;
    if (mask.viewport) to.viewport = from.viewport;
    if (mask.vertexShader) to.vertexShader = from.vertexShader;
}
