// The null device's states, fixed-function settings and state blocks. While a state block is
// being recorded, state changes go into the block only, as on the platform.
#include <bit>

#include "platform/d3d/null/null_device.h"

namespace {

std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

D3DDeviceState& NullDevice::target() { return recording_ ? recording_->values : state_; }

D3DStateMask* NullDevice::recordingMask() { return recording_ ? &recording_->mask : nullptr; }

void NullDevice::retainTexture(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture) {
    if (texture) texture->AddRef();
    if (slot) slot->Release();
    slot = texture;
}

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (const d3d::Check c = d3d::checkRenderState(state); !c.ok())
        return record("SetRenderState", refuse(c, "SetRenderState"), state, value);
    target().renderStates[state] = value;
    if (auto* mask = recordingMask()) mask->renderStates.set(state);
    ++counters_.stateChanges;
    return record("SetRenderState", S_OK, state, value);
}

HRESULT NullDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= D3D_RENDERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return S_OK;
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

HRESULT NullDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD* value) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3D_TEXTURESTAGESTATE_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return S_OK;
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

HRESULT NullDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || !texture) return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage];
    if (*texture) (*texture)->AddRef();
    return S_OK;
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

HRESULT NullDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return S_OK;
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

HRESULT NullDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const int slot = transformSlot(state);
    if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[slot];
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

HRESULT NullDevice::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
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

HRESULT NullDevice::GetLight(DWORD index, D3DLIGHT8* light) {
    if (index >= D3D_LIGHT_SLOTS || !light || !state_.lightDefined[index])
        return D3DERR_INVALIDCALL;
    *light = state_.lights[index];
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

HRESULT NullDevice::GetLightEnable(DWORD index, BOOL* enable) {
    if (index >= D3D_LIGHT_SLOTS || !enable || !state_.lightDefined[index])
        return D3DERR_INVALIDCALL;
    *enable = state_.lightEnabled[index] ? TRUE : FALSE;
    return S_OK;
}

HRESULT NullDevice::SetVertexShader(DWORD fvf) {
    if (const d3d::Check c = d3d::checkVertexShader(fvf); !c.ok())
        return record("SetVertexShader", refuse(c, "SetVertexShader"), fvf);
    target().vertexShader = fvf;
    if (auto* mask = recordingMask()) mask->vertexShader = true;
    return record("SetVertexShader", S_OK, fvf);
}

HRESULT NullDevice::GetVertexShader(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.vertexShader;
    return S_OK;
}

// ---- state blocks ----

HRESULT NullDevice::BeginStateBlock() {
    if (const d3d::Check c = d3d::checkBeginStateBlock(recording_ != nullptr); !c.ok())
        return record("BeginStateBlock", refuse(c, "BeginStateBlock"));
    recording_ = std::make_unique<NullStateBlock>();
    // The block starts as a copy of nothing: only masked entries are ever read from it.
    recording_->values = state_;
    for (auto*& texture : recording_->values.textures) texture = nullptr;
    return record("BeginStateBlock", S_OK);
}

HRESULT NullDevice::EndStateBlock(DWORD* token) {
    if (const d3d::Check c = d3d::checkEndStateBlock(recording_ != nullptr, token); !c.ok())
        return record("EndStateBlock", refuse(c, "EndStateBlock"));
    blocks_.push_back(std::move(recording_));
    *token = static_cast<DWORD>(blocks_.size());
    return record("EndStateBlock", S_OK, *token);
}

NullStateBlock* NullDevice::block(DWORD token, const char* call) {
    const bool live = token != 0 && token <= blocks_.size() && blocks_[token - 1];
    const d3d::Check c = d3d::checkStateBlockToken(recording_ != nullptr, token, live);
    if (!c.ok()) {
        refuse(c, call);
        return nullptr;
    }
    return blocks_[token - 1].get();
}

HRESULT NullDevice::CaptureStateBlock(DWORD token) {
    NullStateBlock* b = block(token, "CaptureStateBlock");
    if (!b) return record("CaptureStateBlock", D3DERR_INVALIDCALL, token);
    copyMaskedState(b->mask, state_, b->values,
                    [this](IDirect3DBaseTexture8*& old, IDirect3DBaseTexture8* now) {
                        retainTexture(old, now);
                    });
    return record("CaptureStateBlock", S_OK, token);
}

HRESULT NullDevice::ApplyStateBlock(DWORD token) {
    NullStateBlock* b = block(token, "ApplyStateBlock");
    if (!b) return record("ApplyStateBlock", D3DERR_INVALIDCALL, token);
    copyMaskedState(b->mask, b->values, state_,
                    [this](IDirect3DBaseTexture8*& old, IDirect3DBaseTexture8* now) {
                        retainTexture(old, now);
                    });
    ++counters_.stateChanges;
    return record("ApplyStateBlock", S_OK, token);
}

HRESULT NullDevice::DeleteStateBlock(DWORD token) {
    NullStateBlock* b = block(token, "DeleteStateBlock");
    if (!b) return record("DeleteStateBlock", D3DERR_INVALIDCALL, token);
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s)
        if (b->mask.textures.test(s)) safeRelease(b->values.textures[s]);
    blocks_[token - 1].reset();
    return record("DeleteStateBlock", S_OK, token);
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
