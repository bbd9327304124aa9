// The OpenGL device's states, fixed-function settings and state blocks. A setter records the
// value and marks what it changes; while a state block is recorded, values go into the block
// only, as on the platform.
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {

// The result is a set of bits that changed() ORs into dirty_, so 0 means that the value is
// recorded and nothing is redone for it.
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
        // These values travel as uniforms and leave the program alone: a new D3DRS_ALPHAREF marks
        // only kDirtyPixelU, while a new D3DRS_ALPHAFUNC further down marks kDirtyProgram.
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
    // Stages past the pipeline's own can be set and read back, but they have nothing to mark.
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
        // Every stage other than 0 lands on the second sampler's bit, so raising kStages above 2
        // would need another bit here.
        case D3DTSS_MAXMIPLEVEL: return stage == 0 ? kDirtySampler0 : kDirtySampler1;
        default: return 0;
    }
}

// The argument is a position in state_.transforms, not a D3DTS value, which is why the named
// matrices go through transformSlot first. The view matrix is tested before the range check
// because it marks the lighting uniforms as well; a slot that matches neither test marks nothing.
std::uint32_t dirtyForTransform(int slot) {
    if (slot == transformSlot(D3DTS_VIEW)) return kDirtyTransformU | kDirtyLightingU;
    if (slot <= 2 || slot == transformSlot(D3DTS_TEXTURE0) || slot == transformSlot(D3DTS_TEXTURE1))
        return kDirtyTransformU;
    return 0;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs at most a needless
// update.
bool sameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The meaning of index depends on what: a render state, a texture stage, a transform slot or a
// light. Only StageState uses detail, for the type of the stage state. Bits are only added here,
// so several changes before a draw pile up.
void Device::changed(Change what, DWORD index, DWORD detail) {
    const bool pipelineStage = index < DWORD(kStages);
    switch (what) {
        case Change::RenderState: dirty_ |= dirtyForRenderState(index); break;
        case Change::StageState: dirty_ |= dirtyForStageState(index, detail); break;
        case Change::Texture: dirty_ |= pipelineStage ? kDirtyTextures : 0u; break;
        // A different kind of texture marks the program too, whereas a plain exchange of textures
        // marks only the bindings.
        case Change::TextureKind: dirty_ |= pipelineStage ? kDirtyTextures | kDirtyProgram : 0u; break;
        case Change::Viewport: dirty_ |= kDirtyViewport | kDirtyTransformU; break;
        case Change::Transform: dirty_ |= dirtyForTransform(int(index)); break;
        case Change::Material: dirty_ |= kDirtyLightingU; break;
        // Editing a light that is off marks nothing. Its values are not lost, because turning it
        // on later marks the lighting uniforms through LightEnable.
        case Change::Light: dirty_ |= state_.lightEnabled[index] ? kDirtyLightingU : 0u; break;
        case Change::LightEnable: dirty_ |= kDirtyLightingU | kDirtyProgram; break;
        case Change::VertexShader: dirty_ |= kDirtyProgram | kDirtyVertexInput; break;
    }
}

bool Device::ownTexture(IDirect3DBaseTexture8* texture, D3DPOOL* pool) const {
    auto* t = dynamic_cast<Texture*>(texture);
    // A null texture also ends here, since the cast of null gives null; the pool is written only
    // when the answer is true.
    if (!t || t->host() != this) return false;  // another device's object
    *pool = t->pool();
    return true;
}

IDirect3DSurface8* Device::surfaceOf(d3d::Binding binding) const { return targets_.of(binding); }

// ---- state blocks ----

HRESULT Device::ApplyStateBlock(DWORD token) {
    // An unusable token makes block() return null and leave the reason in check, so nothing has
    // been applied when that code is returned.
    d3d::Check check;
    const d3d::StateBlock* b = block(token, &check);
    if (!b) return check.code;
    // Through the setters, so that only what really changes is marked.
    for (DWORD i = 0; i < D3D_RENDERSTATE_COUNT; ++i)
        if (b->mask.renderStates.test(i)) SetRenderState(D3DRENDERSTATETYPE(i), b->values.renderStates[i]);
    // Runs over all the stages of the interface and not just those the pipeline draws with, so
    // that the recorded values of the higher stages are restored too.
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
void Device::applyBlockRest(const d3d::StateBlock& b) {
    const D3DStateMask& m = b.mask;
    for (int i = 0; i < int(D3D_TRANSFORM_SLOTS); ++i) {
        // This writes state_ directly instead of going through a setter, so the comparison and the
        // marking both have to happen here.
        if (!m.transforms.test(size_t(i)) || sameMatrix(state_.transforms[i], b.values.transforms[i])) continue;
        state_.transforms[i] = b.values.transforms[i];
        dirty_ |= dirtyForTransform(i);
    }
    for (DWORD i = 0; i < D3D_LIGHT_SLOTS; ++i) {
        // A light's values go in before its switch, so that enabling it finds the block's values.
        // A light that the mask names but the block never defined is passed over, though its
        // switch is still applied.
        if (m.lights.test(i) && b.values.lightDefined[i]) SetLight(i, &b.values.lights[i]);
        if (m.lightEnables.test(i)) LightEnable(i, b.values.lightEnabled[i] ? TRUE : FALSE);
    }
    if (m.material) SetMaterial(&b.values.material);
    // Marks the same pair as Change::Viewport in changed(); the two places have to stay in step.
    if (m.viewport && std::memcmp(&state_.viewport, &b.values.viewport, sizeof(D3DVIEWPORT8)) != 0) {
        state_.viewport = b.values.viewport;
        dirty_ |= kDirtyViewport | kDirtyTransformU;
    }
    if (m.vertexShader) SetVertexShader(b.values.vertexShader);
}

}  // namespace glb
