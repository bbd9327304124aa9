#include "effects/capture/capture_slots.h"

#include "effects/capture/capture_module.h"
#include "resources/textures/texture_library.h"
#include "script/show_state.h"

namespace {

template <class T>
void releaseHeld(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The capture texture's top level as a render-target surface (one reference), or null.
IDirect3DSurface8* targetSurface(const TextureLibrary& textures, int texture) {
    IDirect3DTexture8* tex = textures.textureAt(texture);
    IDirect3DSurface8* surface = nullptr;
    if (!tex || FAILED(tex->GetSurfaceLevel(0, &surface)) || !surface) return nullptr;
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc)) || !(desc.Usage & D3DUSAGE_RENDERTARGET)) {
        surface->Release();  // a file texture cannot be drawn into
        return nullptr;
    }
    return surface;
}

}  // namespace

CaptureSlots* CaptureSlots::of(const Show& show) {
    return static_cast<CaptureSlots*>(familyOf(show, captureEffectModule()));
}

void CaptureSlots::begin(Show& show, int texture) {
    IDirect3DDevice8* device = show.device;
    if (!device) return;
    closeOpen(show);
    IDirect3DSurface8* target = targetSurface(show.textures, texture);
    if (!target) return;
    IDirect3DSurface8* previousDepth = nullptr;
    IDirect3DSurface8* previousTarget = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&previousDepth))) previousDepth = nullptr;
    if (FAILED(device->GetRenderTarget(&previousTarget))) previousTarget = nullptr;
    if (previousTarget &&
        SUCCEEDED(device->SetRenderTarget(target, show.textures.captureDepthAt(texture)))) {
        depth_ = previousDepth;
        savedTarget_ = previousTarget;
        open_ = true;
    }
    releaseHeld(target);
    releaseHeld(previousDepth);
    releaseHeld(previousTarget);
}

void CaptureSlots::end(Show& show) {
    if (!open_) return;
    if (IDirect3DDevice8* device = show.device) device->SetRenderTarget(savedTarget_, depth_);
    depth_ = nullptr;
    savedTarget_ = nullptr;
    open_ = false;
}

void CaptureSlots::closeOpen(Show& show) {
    if (open_) end(show);
}
