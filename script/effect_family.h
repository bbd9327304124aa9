// What one module's effects share within one show (the capture effects' slots, the grid
// warp's grid), and the work they do outside their layers' drawing: after the last layer of
// every frame (before the scene ends), and around a device reset. The module makes it when
// the show takes the module in; the show destroys it with itself, after its layers.
#pragma once

struct Show;

class EffectFamily {
public:
    virtual ~EffectFamily() = default;
    virtual void afterLayers(Show&) {}  // after the layers of a frame
    virtual void invalidate(Show&) {}   // before a device reset: default-pool objects go
    virtual void restore(Show&) {}      // after it, on the device's new size
};

// Each in module order.
void runAfterLayersHooks(Show& show);
void invalidateEffectDeviceObjects(Show& show);
void restoreEffectDeviceObjects(Show& show);
