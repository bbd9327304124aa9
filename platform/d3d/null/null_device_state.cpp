// The null device's states, fixed-function settings and state blocks. While a state block is
// being recorded, state changes go into the block only, as on the platform.
#include "platform/d3d/null/null_device.h"

// Every call the device core handles ends here: recorded, and counted as a state change
// where it sets one. Transforms, materials and lights keep a copy of the value passed.
HRESULT NullDevice::finish(const d3d::CoreCall& call, const d3d::Check& check, std::uint64_t a0,
                           std::uint64_t a1, std::uint64_t a2, std::uint64_t a3) {
    const HRESULT hr = check.ok() ? S_OK : refuse(check, call.name);
    record(call.name, hr, a0, a1, a2, a3);
    if (FAILED(hr) || call.sets == d3d::CoreCall::Nothing) return hr;
    ++counters_.stateChanges;
    Payload payload{PayloadKind::Matrix, {}};
    switch (call.sets) {
        case d3d::CoreCall::Matrix:
            payload.matrix = *reinterpret_cast<const D3DMATRIX*>(a1);
            break;
        case d3d::CoreCall::Material:
            payload.kind = PayloadKind::Material;
            payload.material = *reinterpret_cast<const D3DMATERIAL8*>(a0);
            break;
        case d3d::CoreCall::Light:
            payload.kind = PayloadKind::Light;
            payload.light = *reinterpret_cast<const D3DLIGHT8*>(a2);
            break;
        default: return hr;
    }
    attach(payload);
    return hr;
}

bool NullDevice::ownTexture(IDirect3DBaseTexture8* texture, D3DPOOL* pool) const {
    const NullTexture* own = ours<NullTexture>(texture);
    if (!own || !own->alive()) return false;
    *pool = own->pool();
    return true;
}

IDirect3DSurface8* NullDevice::surfaceOf(d3d::Binding binding) const { return targets_.of(binding); }

HRESULT NullDevice::ApplyStateBlock(DWORD token) {
    d3d::Check check;
    d3d::StateBlock* b = block(token, &check);
    if (!b) return record("ApplyStateBlock", refuse(check, "ApplyStateBlock"), token);
    copyMaskedState(b->mask, b->values, state_, retainTexture);
    ++counters_.stateChanges;
    return record("ApplyStateBlock", S_OK, token);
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
