// The null device's states, fixed-function settings and state blocks. While a state block is
// being recorded, state changes go into the block only, as on the platform.
#include <bit>

#include "platform/d3d/null/null_device.h"

namespace {

std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (const d3d::Check c = d3d::checkRenderState(state); !c.ok())
        return record("SetRenderState", refuse(c, "SetRenderState"), state, value);
    target().renderStates[state] = value;
    if (auto* mask = recordingMask()) mask->renderStates.set(state);
    ++counters_.stateChanges;
    return record("SetRenderState", S_OK, state, value);
}

HRESULT NullDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD value) {
    if (const d3d::Check c = d3d::checkStageState(stage, type); !c.ok())
        return record("SetTextureStageState", refuse(c, "SetTextureStageState"), stage, type,
                      value);
    target().stageStates[stage][type] = value;
    if (auto* mask = recordingMask()) mask->setStage(stage, type);
    ++counters_.stateChanges;
    return record("SetTextureStageState", S_OK, stage, type, value);
}

HRESULT NullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    const NullTexture* own = ours<NullTexture>(texture);
    const bool live = own && own->alive();
    const d3d::Check c = d3d::checkSetTexture(stage, texture != nullptr, live,
                                              live ? own->pool() : D3DPOOL_DEFAULT);
    if (!c.ok()) return record("SetTexture", refuse(c, "SetTexture"), stage, address(texture));
    retainTexture(target().textures[stage], texture);
    if (auto* mask = recordingMask()) mask->textures.set(stage);
    ++counters_.stateChanges;
    return record("SetTexture", S_OK, stage, address(texture));
}

HRESULT NullDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    const D3DSURFACE_DESC rt = surfaceDesc(renderTarget_);
    if (const d3d::Check c = d3d::checkViewport(viewport, rt.Width, rt.Height); !c.ok())
        return record("SetViewport", refuse(c, "SetViewport"));
    target().viewport = *viewport;
    if (auto* mask = recordingMask()) mask->viewport = true;
    return record("SetViewport", S_OK, viewport->X, viewport->Y, viewport->Width,
                  viewport->Height);
}

// ---- fixed function ----

HRESULT NullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (const d3d::Check c = d3d::checkTransform(state, matrix); !c.ok())
        return record("SetTransform", refuse(c, "SetTransform"), state);
    const int slot = transformSlot(state);
    target().transforms[slot] = *matrix;
    if (auto* mask = recordingMask()) mask->transforms.set(slot);
    ++counters_.stateChanges;
    record("SetTransform", S_OK, state, address(matrix));
    Payload payload{PayloadKind::Matrix, {}};
    payload.matrix = *matrix;
    attach(payload);
    return S_OK;
}

HRESULT NullDevice::SetMaterial(const D3DMATERIAL8* material) {
    if (const d3d::Check c = d3d::checkMaterial(material); !c.ok())
        return record("SetMaterial", refuse(c, "SetMaterial"));
    target().material = *material;
    if (auto* mask = recordingMask()) mask->material = true;
    ++counters_.stateChanges;
    record("SetMaterial", S_OK, address(material));
    Payload payload{PayloadKind::Material, {}};
    payload.material = *material;
    attach(payload);
    return S_OK;
}

HRESULT NullDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (const d3d::Check c = d3d::checkLight(index, light); !c.ok())
        return record("SetLight", refuse(c, "SetLight"), index,
                      light ? static_cast<DWORD>(light->Type) : 0u);
    D3DDeviceState& s = target();
    s.lights[index] = *light;
    s.lightDefined[index] = true;
    if (auto* mask = recordingMask()) mask->lights.set(index);
    ++counters_.stateChanges;
    record("SetLight", S_OK, index, light->Type);
    Payload payload{PayloadKind::Light, {}};
    payload.light = *light;
    attach(payload);
    return S_OK;
}

HRESULT NullDevice::LightEnable(DWORD index, BOOL enable) {
    if (const d3d::Check c = d3d::checkLightIndex(index); !c.ok())
        return record("LightEnable", refuse(c, "LightEnable"), index, enable);
    // Enabling a light never set gives it the default light, as on the platform.
    D3DDeviceState& s = target();
    if (!s.lightDefined[index]) {
        s.lights[index] = defaultLight();
        s.lightDefined[index] = true;
    }
    s.lightEnabled[index] = enable != FALSE;
    if (auto* mask = recordingMask()) mask->lightEnables.set(index);
    ++counters_.stateChanges;
    return record("LightEnable", S_OK, index, enable);
}

HRESULT NullDevice::SetVertexShader(DWORD fvf) {
    if (const d3d::Check c = d3d::checkVertexShader(fvf); !c.ok())
        return record("SetVertexShader", refuse(c, "SetVertexShader"), fvf);
    target().vertexShader = fvf;
    if (auto* mask = recordingMask()) mask->vertexShader = true;
    return record("SetVertexShader", S_OK, fvf);
}

// ---- state blocks ----

HRESULT NullDevice::BeginStateBlock() {
    const d3d::Check check = beginBlock();
    return record("BeginStateBlock", check.ok() ? S_OK : refuse(check, "BeginStateBlock"));
}

HRESULT NullDevice::EndStateBlock(DWORD* token) {
    const d3d::Check check = endBlock(token);
    if (!check.ok()) return record("EndStateBlock", refuse(check, "EndStateBlock"));
    return record("EndStateBlock", S_OK, *token);
}

d3d::StateBlock* NullDevice::block(DWORD token, const char* call) {
    d3d::Check check;
    d3d::StateBlock* b = d3d::DeviceCore::block(token, &check);
    if (!b) refuse(check, call);
    return b;
}

HRESULT NullDevice::CaptureStateBlock(DWORD token) {
    const d3d::Check check = captureBlock(token);
    return record("CaptureStateBlock", check.ok() ? S_OK : refuse(check, "CaptureStateBlock"),
                  token);
}

HRESULT NullDevice::ApplyStateBlock(DWORD token) {
    d3d::StateBlock* b = block(token, "ApplyStateBlock");
    if (!b) return record("ApplyStateBlock", D3DERR_INVALIDCALL, token);
    copyMaskedState(b->mask, b->values, state_, retainTexture);
    ++counters_.stateChanges;
    return record("ApplyStateBlock", S_OK, token);
}

HRESULT NullDevice::DeleteStateBlock(DWORD token) {
    const d3d::Check check = deleteBlock(token);
    return record("DeleteStateBlock", check.ok() ? S_OK : refuse(check, "DeleteStateBlock"),
                  token);
}

// ---- inspection ----

DWORD NullDevice::renderState(D3DRENDERSTATETYPE state) const {
    return state < D3D_RENDERSTATE_COUNT ? state_.renderStates[state] : 0;
}

DWORD NullDevice::stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
    if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3D_TEXTURESTAGESTATE_COUNT) return 0;
    return state_.stageStates[stage][type];
}

IDirect3DBaseTexture8* NullDevice::texture(DWORD stage) const {
    return stage < D3D_MAX_TEXTURE_STAGES ? state_.textures[stage] : nullptr;
}

D3DMATRIX NullDevice::transform(D3DTRANSFORMSTATETYPE state) const {
    const int slot = transformSlot(state);
    return slot < 0 ? identityMatrix() : state_.transforms[slot];
}

D3DLIGHT8 NullDevice::light(DWORD index) const {
    return index < D3D_LIGHT_SLOTS ? state_.lights[index] : defaultLight();
}

bool NullDevice::lightEnabled(DWORD index) const {
    return index < D3D_LIGHT_SLOTS && state_.lightEnabled[index];
}
