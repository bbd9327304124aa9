// What every device keeps and answers alike on every backend: how it was created, its
// present parameters and capabilities, its states with their queries, and its state blocks.
// A backend derives from it, sets the fields at creation and reset, and adds what is its own.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/device_rules.h"
#include "platform/d3d/device_state.h"

namespace d3d {

// The surfaces a device hands out by what they are bound as.
enum class Binding { BackBuffer, RenderTarget, Depth };

// The surfaces a device draws with: its own back buffer and automatic depth buffer (null
// without one), and the bound render target and depth buffer, each binding holding a
// reference.
template <class S>
struct TargetSet {
    S* back = nullptr;
    S* autoDepth = nullptr;
    S* target = nullptr;
    S* depth = nullptr;

    S* of(Binding binding) const {
        return binding == Binding::BackBuffer ? back : binding == Binding::RenderTarget ? target : depth;
    }
    // References on the back buffer and the automatic depth buffer beyond the device's own
    // and its bindings' (someone still holds one; Reset waits for it). `refs` reads a
    // surface's count.
    template <class Refs>
    UINT extraRefs(Refs refs) const {
        UINT extra = 0;
        for (S* s : {back, autoDepth}) {
            const UINT expected = s ? 1u + (target == s) + (depth == s) : 0u;
            if (s && refs(s) > expected) extra += refs(s) - expected;
        }
        return extra;
    }
    void unbind() {
        safeRelease(target);
        safeRelease(depth);
    }
};

// A call the device core handles: its name, and what it sets when it succeeds (the null
// device counts state changes and keeps a copy of the matrix, material or light passed).
struct CoreCall {
    enum Sets : std::uint8_t { Nothing, State, Matrix, Material, Light };
    Sets sets;
    const char* name;
};

struct StateBlock {
    D3DStateMask mask;
    D3DDeviceState values;  // holds a reference on every masked texture
};

class DeviceCore : public IDirect3DDevice8 {
public:
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT GetVertexShader(DWORD* fvf) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;

    // States and state blocks: checked, stored (in the block being recorded, if any), then
    // reported through changed() and finish().
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* token) override;
    HRESULT CaptureStateBlock(DWORD token) override;
    HRESULT DeleteStateBlock(DWORD token) override;

protected:
    // What changed in the device's own state (never for a block being recorded; a value set
    // again is reported only for the viewport): `index` is the state, stage, transform slot
    // or light, `detail` the stage state's type.
    enum class Change {
        RenderState, StageState, Texture, TextureKind, Viewport, Transform, Material, Light,
        LightEnable, VertexShader,
    };
    virtual void changed(Change what, DWORD index, DWORD detail) = 0;
    // Every call above ends here with its verdict and its arguments (pointers as addresses;
    // the value set is at a1 for a matrix, a0 for a material, a2 for a light); the result is
    // what the call returns. The null device records it.
    virtual HRESULT finish(const CoreCall& call, const Check& check, std::uint64_t a0 = 0,
                           std::uint64_t a1 = 0, std::uint64_t a2 = 0, std::uint64_t a3 = 0);
    // Whether `texture` is a live texture of this device, with its pool.
    virtual bool ownTexture(IDirect3DBaseTexture8* texture, D3DPOOL* pool) const = 0;
    // The back buffer, the bound render target and the bound depth buffer (null for none).
    virtual IDirect3DSurface8* surfaceOf(Binding binding) const = 0;

    DeviceCore() = default;
    ~DeviceCore() override = default;

    // Points `slot` at `object`, moving one reference from the old object to the new.
    template <class T>
    static void retain(T*& slot, T* object) {
        if (object) object->AddRef();
        if (slot) slot->Release();
        slot = object;
    }
    static void retainTexture(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture) {
        retain(slot, texture);
    }
    // Binds a render target and a depth buffer (or none), moving the references; the
    // viewport becomes the whole target.
    template <class S>
    void bindTargets(TargetSet<S>& targets, S* target, S* depth) {
        retain(targets.target, target);
        retain(targets.depth, depth);
        const D3DSURFACE_DESC& d = target->desc();
        state_.viewport = D3DVIEWPORT8{0, 0, d.Width, d.Height, 0.0f, 1.0f};
    }

    // States: while a block is being recorded, changes go into the block only.
    bool recording() const { return recording_ != nullptr; }
    D3DDeviceState& target() { return recording_ ? recording_->values : state_; }
    D3DStateMask* recordingMask() { return recording_ ? &recording_->mask : nullptr; }

    // State blocks. Tokens are positions in blocks_ + 1; a deleted block's slot is reused.
    // The live block of `token`, or null with the rule the call breaks in `why`.
    StateBlock* block(DWORD token, Check* why);
    UINT blockCount() const;
    void releaseStateBlocks();

    IDirect3D8* direct3d_ = nullptr;  // the backend holds the reference
    UINT adapter_ = 0;
    D3DDEVTYPE type_ = D3DDEVTYPE_HAL;
    HWND focus_ = nullptr;
    DWORD behavior_ = 0;
    D3DPRESENT_PARAMETERS params_{};
    D3DCAPS8 caps_{};
    D3DDeviceState state_{};
    bool inScene_ = false;

private:
    std::vector<std::unique_ptr<StateBlock>> blocks_;
    std::unique_ptr<StateBlock> recording_;
};

}  // namespace d3d
