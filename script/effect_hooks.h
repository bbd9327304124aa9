// Work an effect family does outside its layers' drawing: after the last layer of every
// frame (before the scene ends), and around a device reset. A family that keeps device state
// of its own (the capture effects' shared depth surface and open capture) registers its
// hooks once; the layer drawing and the show's reset path run them.
#pragma once

struct EffectHooks {
    void (*afterLayers)() = nullptr;  // after the layers of a frame
    void (*invalidate)() = nullptr;   // before a device reset
    void (*restore)() = nullptr;      // after it
};

// Adding the same hooks again does nothing.
void addEffectHooks(const EffectHooks& hooks);
// In the order the hooks were added.
void runAfterLayersHooks();
void invalidateEffectDeviceObjects();
void restoreEffectDeviceObjects();
