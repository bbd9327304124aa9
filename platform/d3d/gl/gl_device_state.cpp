// The OpenGL device's states, fixed-function settings and state blocks. A setter records the
// value and marks what it changes; while a state block is recorded, values go into the block
// only, as on the platform.
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {

std::uint32_t dirtyForRenderState(DWORD state) {
    switch (state) {
        case D3DRS_ZENABLE:
        case D3DRS_ZWRITEENABLE:
        case D3DRS_ZFUNC: return kDirtyDepth;
        case D3DRS_FILLMODE:
        case D3DRS_CULLMODE:
        case D3DRS_COLORWRITEENABLE: return kDirtyRaster;
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP: return kDirtyBlend;
        case D3DRS_ALPHAREF:
        case D3DRS_FOGCOLOR:
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY:
        case D3DRS_TEXTUREFACTOR: return kDirtyPixelU;
        case D3DRS_AMBIENT: return kDirtyLightingU;
        case D3DRS_SHADEMODE:
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAFUNC:
        case D3DRS_FOGENABLE:
        case D3DRS_SPECULARENABLE:
        case D3DRS_FOGTABLEMODE:
        case D3DRS_FOGVERTEXMODE:
        case D3DRS_RANGEFOGENABLE:
        case D3DRS_LIGHTING:
        case D3DRS_COLORVERTEX:
        case D3DRS_LOCALVIEWER:
        case D3DRS_NORMALIZENORMALS:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE: return kDirtyProgram;
        default: return 0;  // states without an effect here (dither, clipping, ...)
    }
}

std::uint32_t dirtyForStageState(DWORD stage, DWORD type) {
    if (stage >= DWORD(kStages)) return 0;
    switch (type) {
        case D3DTSS_COLOROP:
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAOP:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2:
        case D3DTSS_TEXCOORDINDEX:
        case D3DTSS_TEXTURETRANSFORMFLAGS: return kDirtyProgram;
        case D3DTSS_ADDRESSU:
        case D3DTSS_ADDRESSV:
        case D3DTSS_BORDERCOLOR:
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
        case D3DTSS_MIPFILTER:
        case D3DTSS_MIPMAPLODBIAS:
        case D3DTSS_MAXMIPLEVEL: return stage == 0 ? kDirtySampler0 : kDirtySampler1;
        default: return 0;
    }
}

std::uint32_t dirtyForTransform(int slot) {
    if (slot == transformSlot(D3DTS_VIEW)) return kDirtyTransformU | kDirtyLightingU;
    if (slot <= 2 || slot == transformSlot(D3DTS_TEXTURE0) || slot == transformSlot(D3DTS_TEXTURE1))
        return kDirtyTransformU;
    return 0;
}

bool sameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void Device::retainTexture(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture) {
    if (texture) texture->AddRef();
    if (slot) slot->Release();
    slot = texture;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (const d3d::Check c = d3d::checkRenderState(state); !c.ok()) return c.code;
    if (recording_) {
        recording_->values.renderStates[state] = value;
        recording_->mask.renderStates.set(state);
        return S_OK;
    }
    if (state_.renderStates[state] == value) return S_OK;
    state_.renderStates[state] = value;
    dirty_ |= dirtyForRenderState(state);
    return S_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= D3D_RENDERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return S_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (const d3d::Check c = d3d::checkStageState(stage, type); !c.ok()) return c.code;
    if (recording_) {
        recording_->values.stageStates[stage][type] = value;
        recording_->mask.setStage(stage, type);
        return S_OK;
    }
    if (state_.stageStates[stage][type] == value) return S_OK;
    state_.stageStates[stage][type] = value;
    dirty_ |= dirtyForStageState(stage, type);
    return S_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3D_TEXTURESTAGESTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return S_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    auto* t = texture ? dynamic_cast<Texture*>(texture) : nullptr;
    const bool own = t && t->host() == this;  // not another device's object
    const d3d::Check c = d3d::checkSetTexture(stage, texture != nullptr, own, own ? t->pool() : D3DPOOL_DEFAULT);
    if (!c.ok()) return c.code;
    if (recording_) {
        retainTexture(recording_->values.textures[stage], texture);
        recording_->mask.textures.set(stage);
        return S_OK;
    }
    IDirect3DBaseTexture8*& slot = state_.textures[stage];
    if (slot == texture) return S_OK;
    if (stage < DWORD(kStages)) dirty_ |= kDirtyTextures | ((slot == nullptr) != (texture == nullptr) ? std::uint32_t(kDirtyProgram) : 0u);
    retainTexture(slot, texture);
    return S_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || !texture) return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage];
    if (*texture) (*texture)->AddRef();
    return S_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* v) {
    const D3DSURFACE_DESC& rt = renderTarget_->desc();
    if (const d3d::Check c = d3d::checkViewport(v, rt.Width, rt.Height); !c.ok()) return c.code;
    if (recording_) {
        recording_->values.viewport = *v;
        recording_->mask.viewport = true;
        return S_OK;
    }
    state_.viewport = *v;
    dirty_ |= kDirtyViewport | kDirtyTransformU;
    return S_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return S_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (const d3d::Check c = d3d::checkTransform(state, matrix); !c.ok()) return c.code;
    const int slot = transformSlot(state);
    if (recording_) {
        recording_->values.transforms[slot] = *matrix;
        recording_->mask.transforms.set(size_t(slot));
        return S_OK;
    }
    if (sameMatrix(state_.transforms[slot], *matrix)) return S_OK;
    state_.transforms[slot] = *matrix;
    dirty_ |= dirtyForTransform(slot);
    return S_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const int slot = transformSlot(state);
    if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[slot];
    return S_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
    if (const d3d::Check c = d3d::checkMaterial(material); !c.ok()) return c.code;
    if (recording_) {
        recording_->values.material = *material;
        recording_->mask.material = true;
        return S_OK;
    }
    if (std::memcmp(&state_.material, material, sizeof *material) == 0) return S_OK;
    state_.material = *material;
    dirty_ |= kDirtyLightingU;
    return S_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return S_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (const d3d::Check c = d3d::checkLight(index, light); !c.ok()) return c.code;
    D3DDeviceState& s = target();
    const bool same = s.lightDefined[index] && std::memcmp(&s.lights[index], light, sizeof *light) == 0;
    s.lights[index] = *light;
    s.lightDefined[index] = true;
    if (recording_) recording_->mask.lights.set(index);
    else if (s.lightEnabled[index] && !same) dirty_ |= kDirtyLightingU;
    return S_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
    if (index >= D3D_LIGHT_SLOTS || !light || !state_.lightDefined[index]) return D3DERR_INVALIDCALL;
    *light = state_.lights[index];
    return S_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    if (const d3d::Check c = d3d::checkLightIndex(index); !c.ok()) return c.code;
    D3DDeviceState& s = target();
    // Enabling a light never set gives it the default light, as on the platform.
    if (!s.lightDefined[index]) {
        s.lights[index] = defaultLight();
        s.lightDefined[index] = true;
    }
    const bool on = enable != FALSE;
    if (recording_) {
        s.lightEnabled[index] = on;
        recording_->mask.lightEnables.set(index);
        return S_OK;
    }
    if (s.lightEnabled[index] == on) return S_OK;
    s.lightEnabled[index] = on;
    dirty_ |= kDirtyLightingU | kDirtyProgram;
    return S_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    if (index >= D3D_LIGHT_SLOTS || !enable || !state_.lightDefined[index]) return D3DERR_INVALIDCALL;
    *enable = state_.lightEnabled[index] ? TRUE : FALSE;
    return S_OK;
}

// ---- state blocks ----

HRESULT Device::BeginStateBlock() {
    if (const d3d::Check c = d3d::checkBeginStateBlock(recording_ != nullptr); !c.ok()) return c.code;
    recording_ = std::make_unique<StateBlock>();
    // Only masked entries are ever read from a block; start from the current values so the
    // light records stay whole.
    recording_->values = state_;
    for (auto*& texture : recording_->values.textures) texture = nullptr;
    return S_OK;
}

HRESULT Device::EndStateBlock(DWORD* token) {
    if (const d3d::Check c = d3d::checkEndStateBlock(recording_ != nullptr, token); !c.ok()) return c.code;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i]) continue;
        blocks_[i] = std::move(recording_);
        *token = DWORD(i + 1);
        return S_OK;
    }
    blocks_.push_back(std::move(recording_));
    *token = DWORD(blocks_.size());
    return S_OK;
}

StateBlock* Device::block(DWORD token) {
    const bool live = token != 0 && token <= blocks_.size() && blocks_[token - 1];
    if (!d3d::checkStateBlockToken(recording_ != nullptr, token, live).ok()) return nullptr;
    return blocks_[token - 1].get();
}

HRESULT Device::CaptureStateBlock(DWORD token) {
    StateBlock* b = block(token);
    if (!b) return D3DERR_INVALIDCALL;
    copyMaskedState(b->mask, state_, b->values,
                    [this](IDirect3DBaseTexture8*& old, IDirect3DBaseTexture8* now) { retainTexture(old, now); });
    return S_OK;
}

HRESULT Device::ApplyStateBlock(DWORD token) {
    StateBlock* b = block(token);
    if (!b) return D3DERR_INVALIDCALL;
    // Through the setters, so that only what really changes is marked.
    for (DWORD i = 0; i < D3D_RENDERSTATE_COUNT; ++i)
        if (b->mask.renderStates.test(i)) SetRenderState(D3DRENDERSTATETYPE(i), b->values.renderStates[i]);
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
        for (DWORD t = 0; t < D3D_TEXTURESTAGESTATE_COUNT; ++t)
            if (b->mask.hasStage(s, t))
                SetTextureStageState(s, D3DTEXTURESTAGESTATETYPE(t), b->values.stageStates[s][t]);
        if (b->mask.textures.test(s)) SetTexture(s, b->values.textures[s]);
    }
    applyBlockRest(*b);
    return S_OK;
}

// Transforms, lights, material, viewport and vertex shader of a block, each marked only when
// it differs from what the device has.
void Device::applyBlockRest(const StateBlock& b) {
    const D3DStateMask& m = b.mask;
    for (int i = 0; i < int(D3D_TRANSFORM_SLOTS); ++i) {
        if (!m.transforms.test(size_t(i)) || sameMatrix(state_.transforms[i], b.values.transforms[i])) continue;
        state_.transforms[i] = b.values.transforms[i];
        dirty_ |= dirtyForTransform(i);
    }
    for (DWORD i = 0; i < D3D_LIGHT_SLOTS; ++i) {
        if (m.lights.test(i) && b.values.lightDefined[i]) SetLight(i, &b.values.lights[i]);
        if (m.lightEnables.test(i)) LightEnable(i, b.values.lightEnabled[i] ? TRUE : FALSE);
    }
    if (m.material) SetMaterial(&b.values.material);
    if (m.viewport && std::memcmp(&state_.viewport, &b.values.viewport, sizeof(D3DVIEWPORT8)) != 0) {
        state_.viewport = b.values.viewport;
        dirty_ |= kDirtyViewport | kDirtyTransformU;
    }
    if (m.vertexShader) SetVertexShader(b.values.vertexShader);
}

HRESULT Device::DeleteStateBlock(DWORD token) {
    StateBlock* b = block(token);
    if (!b) return D3DERR_INVALIDCALL;
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s)
        if (b->mask.textures.test(s)) safeRelease(b->values.textures[s]);
    blocks_[token - 1].reset();
    return S_OK;
}

}  // namespace glb
