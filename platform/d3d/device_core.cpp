/*
 * Answers the device's Get calls from stored state and manages recorded state blocks. Getters
 * check their arguments, then copy from members such as state_, or hand out an object with a
 * reference added that the caller must release. BeginStateBlock opens recording_, EndStateBlock
 * moves it into blocks_ and returns a token, and later calls find the block again through block().
 * The state block calls return their result through finish.
 */
#include "platform/d3d/device_core.h"

#include <algorithm>

namespace d3d {

namespace {

// Masked slots are the ones whose references belong to the block. safeRelease also nulls the
// pointer, so a second call on the same block releases nothing twice.
void dropTextures(StateBlock& b) {
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s)
        if (b.mask.textures.test(s)) safeRelease(b.values.textures[s]);
}

// Hands out a surface with a reference added; `missing` when there is none.
HRESULT giveSurface(IDirect3DSurface8* surface, IDirect3DSurface8** out, HRESULT missing) {
    // Past this test the output is written even on failure, so the caller finds null there and not
    // a stale pointer.
    if (!out) return D3DERR_INVALIDCALL;
    *out = surface;
    if (!surface) return missing;
    surface->AddRef();
    return S_OK;
}

}  // namespace

HRESULT DeviceCore::GetDirect3D(IDirect3D8** d3d) {
    if (!d3d || !direct3d_) return D3DERR_INVALIDCALL;
    *d3d = direct3d_;
    direct3d_->AddRef();
    return S_OK;
}

HRESULT DeviceCore::GetDeviceCaps(D3DCAPS8* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return S_OK;
}

// The mode is not stored: each call derives it from the adapter and the present parameters, which
// needs direct3d_.
HRESULT DeviceCore::GetDisplayMode(D3DDISPLAYMODE* mode) {
    return direct3d_ ? displayModeOf(*direct3d_, adapter_, params_, mode) : D3DERR_INVALIDCALL;
}

HRESULT DeviceCore::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    *params = {adapter_, type_, focus_, behavior_};
    return S_OK;
}

HRESULT DeviceCore::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    // The check comes first because state then serves as an array index. The answer comes from
    // state_, even while a block is being recorded.
    if (!checkRenderState(state).ok() || !value) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return S_OK;
}

HRESULT DeviceCore::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD* value) {
    if (!checkStageState(stage, type).ok() || !value) return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return S_OK;
}

HRESULT DeviceCore::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || !texture) return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage];
    // An empty stage is no error: the caller gets null and S_OK, unlike with the surface getters.
    if (*texture) (*texture)->AddRef();
    return S_OK;
}

HRESULT DeviceCore::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return S_OK;
}

HRESULT DeviceCore::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    // The raw state value is not the index; transformSlot maps it to one, after the check has
    // passed.
    if (!checkTransform(state, matrix).ok()) return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[transformSlot(state)];
    return S_OK;
}

HRESULT DeviceCore::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return S_OK;
}

// A light never set or enabled has no values to give.
HRESULT DeviceCore::GetLight(DWORD index, D3DLIGHT8* light) {
    // The order matters: the index must pass its check before lightDefined is read with it.
    if (!checkLightIndex(index).ok() || !light || !state_.lightDefined[index])
        return D3DERR_INVALIDCALL;
    *light = state_.lights[index];
    return S_OK;
}

HRESULT DeviceCore::GetLightEnable(DWORD index, BOOL* enable) {
    if (!checkLightIndex(index).ok() || !enable || !state_.lightDefined[index])
        return D3DERR_INVALIDCALL;
    *enable = state_.lightEnabled[index] ? TRUE : FALSE;
    return S_OK;
}

HRESULT DeviceCore::GetVertexShader(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.vertexShader;
    return S_OK;
}

HRESULT DeviceCore::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
    // With BackBufferCount 1, index 0 gives the surface and index 1 gives null, which giveSurface
    // reports as D3DERR_INVALIDCALL. Each index in range yields the same surface.
    IDirect3DSurface8* back = index < params_.BackBufferCount ? surfaceOf(Binding::BackBuffer) : nullptr;
    return giveSurface(back, surface, D3DERR_INVALIDCALL);
}

HRESULT DeviceCore::GetRenderTarget(IDirect3DSurface8** surface) {
    return giveSurface(surfaceOf(Binding::RenderTarget), surface, D3DERR_INVALIDCALL);
}

HRESULT DeviceCore::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    // A missing depth buffer has its own code, so callers can tell it from a bad pointer.
    return giveSurface(surfaceOf(Binding::Depth), surface, D3DERR_NOTFOUND);
}

// ---- state blocks ----

StateBlock* DeviceCore::block(DWORD token, Check* why) {
    // A token is the slot number plus 1, so 0 names no block. Both range tests must precede the
    // lookup, since token 0 would wrap the index.
    const bool live = token != 0 && token <= blocks_.size() && blocks_[token - 1];
    *why = checkStateBlockToken(recording(), token, live);
    return why->ok() ? blocks_[token - 1].get() : nullptr;
}

HRESULT DeviceCore::BeginStateBlock() {
    const Check check = checkBeginStateBlock(recording());
    if (check.ok()) {
        recording_ = std::make_unique<StateBlock>();
        // Only masked entries are ever read from a block; it starts from the current values
        // so that the light records stay whole.
        recording_->values = state_;
        // The copied pointers carry no reference of their own; left in place, dropTextures could
        // release textures that the block never retained.
        for (auto*& texture : recording_->values.textures) texture = nullptr;
    }
    return finish({CoreCall::Nothing, "BeginStateBlock"}, check);
}

HRESULT DeviceCore::EndStateBlock(DWORD* token) {
    const Check check = checkEndStateBlock(recording(), token);
    // Returning here leaves recording_ untouched, so a recording in progress stays open after a
    // failed call.
    if (!check.ok()) return finish({CoreCall::Nothing, "EndStateBlock"}, check);
    // The first empty slot is reused: with slots 1 and 3 taken the token is 2, with all three
    // taken it is 4. A deleted block's token can therefore come back for a new block.
    auto free = std::find(blocks_.begin(), blocks_.end(), nullptr);
    if (free == blocks_.end()) free = blocks_.insert(blocks_.end(), nullptr);
    *free = std::move(recording_);
    *token = DWORD(free - blocks_.begin() + 1);
    return finish({CoreCall::Nothing, "EndStateBlock"}, check, *token);
}

HRESULT DeviceCore::CaptureStateBlock(DWORD token) {
    Check check;
    // The block's recorded mask selects what is refreshed from state_; a failed lookup changes
    // nothing and check carries the error.
    if (StateBlock* b = block(token, &check)) copyMaskedState(b->mask, state_, b->values, retainTexture);
    return finish({CoreCall::Nothing, "CaptureStateBlock"}, check, token);
}

HRESULT DeviceCore::DeleteStateBlock(DWORD token) {
    Check check;
    if (StateBlock* b = block(token, &check)) {
        dropTextures(*b);
        // The slot is emptied, not erased, so the other blocks keep their positions and their
        // tokens stay valid.
        blocks_[token - 1].reset();
    }
    return finish({CoreCall::Nothing, "DeleteStateBlock"}, check, token);
}

HRESULT DeviceCore::finish(const CoreCall&, const Check& check, std::uint64_t, std::uint64_t,
                           std::uint64_t, std::uint64_t) {
    return check.code;
}

UINT DeviceCore::blockCount() const {
    // Deleted slots stay in the vector as null, so its size would count too many.
    return UINT(std::count_if(blocks_.begin(), blocks_.end(), [](const auto& b) { return b != nullptr; }));
}

void DeviceCore::releaseStateBlocks() {
    for (auto& b : blocks_)
        if (b) dropTextures(*b);
    // Textures are dropped before this, while their pointers can still be reached. Afterwards
    // tokens start again at 1.
    blocks_.clear();
    // A recording never ended is in no slot of blocks_, so its textures need their own release.
    if (recording_) dropTextures(*recording_);
    recording_.reset();
}

}  // namespace d3d
