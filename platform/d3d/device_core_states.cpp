// The setters every device shares: the rule first, then the value goes into the block being
// recorded (marked in its mask) or into the device's state, where a value that differs is
// reported to the backend.
#include <cstring>

#include "platform/d3d/device_core.h"

namespace d3d {

namespace {

// Goes through uintptr_t, which is unsigned, so a 32-bit pointer is zero-extended to the 64 bits
// finish() takes and never sign-extended.
std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

template <class T>
bool same(const T& a, const T& b) {
    // Compares bytes, not numbers: 0.0f and -0.0f count as different, which costs a setter one
    // extra changed() report, while two NaNs with equal bits count as the same.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

HRESULT DeviceCore::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const Check check = checkRenderState(state);
    if (check.ok()) {
        // Indexes the array directly, so this must stay behind the check, which bounds `state`.
        // target() picks the recorded block's values or the device's own.
        DWORD& slot = target().renderStates[state];
        const bool differs = slot != value;
        slot = value;
        // A recorded value is marked even when it equals the one already there, since the mask
        // alone says what the block carries. The device's own state is untouched then, so nothing
        // is reported.
        if (D3DStateMask* mask = recordingMask()) mask->renderStates.set(state);
        else if (differs) changed(Change::RenderState, state, value);
    }
    // Refused calls end here too, with the state unchanged, and the caller gets what finish()
    // returns rather than the check's code directly.
    return finish({CoreCall::State, "SetRenderState"}, check, state, value);
}

HRESULT DeviceCore::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const Check check = checkStageState(stage, type);
    if (check.ok()) {
        DWORD& slot = target().stageStates[stage][type];
        const bool differs = slot != value;
        slot = value;
        if (D3DStateMask* mask = recordingMask()) mask->setStage(stage, type);
        else if (differs) changed(Change::StageState, stage, type);
    }
    return finish({CoreCall::State, "SetTextureStageState"}, check, stage, type, value);
}

HRESULT DeviceCore::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // Ownership is asked only for a given texture. For null, `own` stays false and `pool` keeps
    // its initial value; checkSetTexture accepts null before it looks at either.
    const bool own = texture && ownTexture(texture, &pool);
    const Check check = checkSetTexture(stage, texture != nullptr, own, pool);
    if (check.ok()) {
        IDirect3DBaseTexture8*& slot = target().textures[stage];
        // Both flags must be read before retain() overwrites the slot. `kind` is true when the
        // stage goes between empty and textured: null to A reports TextureKind, A to B reports
        // Texture, A to A reports nothing.
        const bool differs = slot != texture, kind = (slot == nullptr) != (texture == nullptr);
        retain(slot, texture);
        if (D3DStateMask* mask = recordingMask()) mask->textures.set(stage);
        else if (differs) changed(kind ? Change::TextureKind : Change::Texture, stage, 0);
    }
    return finish({CoreCall::State, "SetTexture"}, check, stage, address(texture));
}

HRESULT DeviceCore::SetViewport(const D3DVIEWPORT8* viewport) {
    D3DSURFACE_DESC rt{};
    // The limits come from the render target bound now, even while a block is being recorded, so a
    // target must be bound before this call.
    surfaceOf(Binding::RenderTarget)->GetDesc(&rt);
    const Check check = checkViewport(viewport, rt.Width, rt.Height);
    // Leaves early because the last finish() reads through `viewport`, which may be null here.
    if (!check.ok()) return finish({CoreCall::Nothing, "SetViewport"}, check);
    target().viewport = *viewport;
    // Reported without comparing: bindTargets writes state_.viewport without calling changed(), so
    // a value equal to the stored one does not prove that the backend was told of it.
    if (D3DStateMask* mask = recordingMask()) mask->viewport = true;
    else changed(Change::Viewport, 0, 0);
    return finish({CoreCall::Nothing, "SetViewport"}, check, viewport->X, viewport->Y, viewport->Width, viewport->Height);
}

HRESULT DeviceCore::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    const Check check = checkTransform(state, matrix);
    if (!check.ok()) return finish({CoreCall::Matrix, "SetTransform"}, check, state);
    // The check has refused states without a slot, so this is a valid index. The mask and
    // changed() take the slot, while finish() takes the caller's state.
    const int slot = transformSlot(state);
    D3DMATRIX& m = target().transforms[slot];
    const bool differs = !same(m, *matrix);
    m = *matrix;
    if (D3DStateMask* mask = recordingMask()) mask->transforms.set(size_t(slot));
    else if (differs) changed(Change::Transform, DWORD(slot), 0);
    return finish({CoreCall::Matrix, "SetTransform"}, check, state, address(matrix));
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL8* material) {
    const Check check = checkMaterial(material);
    if (!check.ok()) return finish({CoreCall::Material, "SetMaterial"}, check);
    // Must come before the copy below, after which the two would always match.
    const bool differs = !same(target().material, *material);
    target().material = *material;
    if (D3DStateMask* mask = recordingMask()) mask->material = true;
    else if (differs) changed(Change::Material, 0, 0);
    return finish({CoreCall::Material, "SetMaterial"}, check, address(material));
}

HRESULT DeviceCore::SetLight(DWORD index, const D3DLIGHT8* light) {
    const Check check = checkLight(index, light);
    // The refusal may be for a null light, so its type is read only when there is one.
    if (!check.ok()) return finish({CoreCall::Light, "SetLight"}, check, index, light ? DWORD(light->Type) : 0u);
    D3DDeviceState& s = target();
    // A light never set counts as different whatever bytes its slot holds, so its first definition
    // is reported.
    const bool differs = !s.lightDefined[index] || !same(s.lights[index], *light);
    s.lights[index] = *light;
    s.lightDefined[index] = true;
    if (D3DStateMask* mask = recordingMask()) mask->lights.set(index);
    else if (differs) changed(Change::Light, index, 0);
    return finish({CoreCall::Light, "SetLight"}, check, index, light->Type, address(light));
}

HRESULT DeviceCore::LightEnable(DWORD index, BOOL enable) {
    const Check check = checkLightIndex(index);
    if (!check.ok()) return finish({CoreCall::State, "LightEnable"}, check, index, enable);
    D3DDeviceState& s = target();
    // Enabling a light never set gives it the default light, as on the platform.
    if (!s.lightDefined[index]) {
        // Done for an `enable` of FALSE as well. The light then counts as defined, so a later
        // SetLight with these same values is not reported as a change.
        s.lights[index] = defaultLight();
        s.lightDefined[index] = true;
    }
    // Folds every nonzero BOOL into true, so enabling with 1 and then with 2 is no change;
    // finish() still gets the raw value.
    const bool on = enable != FALSE;
    const bool differs = s.lightEnabled[index] != on;
    s.lightEnabled[index] = on;
    if (D3DStateMask* mask = recordingMask()) mask->lightEnables.set(index);
    else if (differs) changed(Change::LightEnable, index, 0);
    return finish({CoreCall::State, "LightEnable"}, check, index, enable);
}

HRESULT DeviceCore::SetVertexShader(DWORD fvf) {
    // A format of 0 is refused here, so this setter cannot bring back the unset format that
    // checkDraw rejects.
    const Check check = checkVertexShader(fvf);
    if (check.ok()) {
        DWORD& slot = target().vertexShader;
        const bool differs = slot != fvf;
        slot = fvf;
        if (D3DStateMask* mask = recordingMask()) mask->vertexShader = true;
        else if (differs) changed(Change::VertexShader, 0, 0);
    }
    return finish({CoreCall::Nothing, "SetVertexShader"}, check, fvf);
}

}  // namespace d3d
