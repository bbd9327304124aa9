#include "effects/capture/capture_slots.h"

#include "resources/buffers/current_device.h"
#include "resources/textures/texture_library.h"

namespace CaptureSlots {
namespace {

struct Slots {
    IDirect3DSurface8* depth = nullptr;        // the depth slot
    IDirect3DSurface8* savedTarget = nullptr;  // no reference
    // The shared surface while it exists; its creation reference is the depth slot's
    // outside a capture.
    IDirect3DSurface8* shared = nullptr;
    bool open = false;
    bool remakeAfterReset = false;
};

Slots& slots() {
    static Slots s;
    return s;
}

template <class T>
void releaseHeld(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The shared surface when it can serve as the depth buffer of a target of that size.
IDirect3DSurface8* depthFor(const D3DSURFACE_DESC& target) {
    IDirect3DSurface8* shared = slots().shared;
    if (!shared) return nullptr;
    D3DSURFACE_DESC desc{};
    if (FAILED(shared->GetDesc(&desc))) return nullptr;
    return (desc.Width >= target.Width && desc.Height >= target.Height) ? shared : nullptr;
}

// The capture texture's top level as a render-target surface (one reference), or null.
IDirect3DSurface8* targetSurface(int texture, D3DSURFACE_DESC* desc) {
    IDirect3DTexture8* tex = TextureLibrary::textureAt(texture);
    IDirect3DSurface8* surface = nullptr;
    if (!tex || FAILED(tex->GetSurfaceLevel(0, &surface)) || !surface) return nullptr;
    if (FAILED(surface->GetDesc(desc)) || !(desc->Usage & D3DUSAGE_RENDERTARGET)) {
        surface->Release();  // a file texture cannot be drawn into
        return nullptr;
    }
    return surface;
}

}  // namespace

bool createSharedDepth() {
    Slots& s = slots();
    if (s.shared) return true;
    IDirect3DDevice8* device = currentDevice();
    if (!device) return false;
    IDirect3DSurface8* screenDepth = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&screenDepth)) || !screenDepth) return false;
    D3DSURFACE_DESC desc{};
    const HRESULT described = screenDepth->GetDesc(&desc);
    screenDepth->Release();
    if (FAILED(described)) return false;
    IDirect3DSurface8* shared = nullptr;
    if (FAILED(device->CreateDepthStencilSurface(kDepthSize, kDepthSize, desc.Format,
                                                 D3DMULTISAMPLE_NONE, &shared)) ||
        !shared)
        return false;
    s.shared = shared;
    if (!s.open) s.depth = shared;
    return true;
}

void begin(int texture) {
    IDirect3DDevice8* device = currentDevice();
    if (!device) return;
    closeOpen();
    D3DSURFACE_DESC desc{};
    IDirect3DSurface8* target = targetSurface(texture, &desc);
    if (!target) return;
    IDirect3DSurface8* previousDepth = nullptr;
    IDirect3DSurface8* previousTarget = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&previousDepth))) previousDepth = nullptr;
    if (FAILED(device->GetRenderTarget(&previousTarget))) previousTarget = nullptr;
    Slots& s = slots();
    if (previousTarget && SUCCEEDED(device->SetRenderTarget(target, depthFor(desc)))) {
        s.depth = previousDepth;
        s.savedTarget = previousTarget;
        s.open = true;
    }
    releaseHeld(target);
    releaseHeld(previousDepth);
    releaseHeld(previousTarget);
}

void end() {
    Slots& s = slots();
    if (!s.open) return;
    IDirect3DSurface8* captureDepth = nullptr;
    if (IDirect3DDevice8* device = currentDevice()) {
        if (FAILED(device->GetDepthStencilSurface(&captureDepth))) captureDepth = nullptr;
        device->SetRenderTarget(s.savedTarget, s.depth);
    }
    // The slot's reference is again the creation's. (The device's depth buffer of step one
    // is the shared surface, or none when the texture was too large for it.)
    s.depth = s.shared;
    s.savedTarget = nullptr;
    s.open = false;
    releaseHeld(captureDepth);
}

void closeOpen() {
    if (slots().open) end();
}

void invalidate() {
    closeOpen();
    Slots& s = slots();
    if (!s.shared) return;
    releaseHeld(s.shared);
    s.depth = nullptr;
    s.remakeAfterReset = true;
}

void restore() {
    Slots& s = slots();
    if (!s.remakeAfterReset) return;
    s.remakeAfterReset = false;
    createSharedDepth();
}

void shutdown() {
    closeOpen();
    Slots& s = slots();
    releaseHeld(s.shared);
    s.depth = nullptr;
    s.remakeAfterReset = false;
}

bool captureOpen() { return slots().open; }
IDirect3DSurface8* depthSlot() { return slots().depth; }
IDirect3DSurface8* savedTarget() { return slots().savedTarget; }
IDirect3DSurface8* sharedDepth() { return slots().shared; }

}  // namespace CaptureSlots
