// What the capture effects of one show share: the depth slot and the saved-target slot.
//
// A begin makes the capture texture's top level the target, with the texture's own depth
// surface (made and released with it by the texture library; none when the device has no
// depth buffer) as depth buffer, and keeps the previous depth buffer in the depth slot and
// the previous target in the saved-target slot, without references (the device and its swap
// chain keep the screen's surfaces alive). An end puts both back.
//
// At most one capture is open: a begin while one is open closes it first, an end with none
// open does nothing, and a capture still open after the frame's layers, before a device
// reset, or when its layer goes, is closed then. The slots never hold device memory of their
// own, so a reset has nothing more to release.
#pragma once
#include "platform/d3d/d3d8.h"
#include "script/effect_family.h"

struct Show;

class CaptureSlots final : public EffectFamily {
public:
    // The capture effects' slots in `show`; null when its module list has no capture module.
    static CaptureSlots* of(const Show& show);

    // Begin and end marker of a capture into the texture library's entry `texture`, on the
    // show's device.
    void begin(Show& show, int texture);
    void end(Show& show);
    // Closes a capture left open.
    void closeOpen(Show& show);

    void afterLayers(Show& show) override { closeOpen(show); }
    void invalidate(Show& show) override { closeOpen(show); }

    bool captureOpen() const { return open_; }
    IDirect3DSurface8* depthSlot() const { return depth_; }
    IDirect3DSurface8* savedTarget() const { return savedTarget_; }

private:
    IDirect3DSurface8* depth_ = nullptr;        // no reference
    IDirect3DSurface8* savedTarget_ = nullptr;  // no reference
    bool open_ = false;
};
