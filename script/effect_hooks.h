// Work an effect family does outside its layers' drawing: after the last layer of every
// frame (before the scene ends), and around a device reset. A module whose effects keep
// device state of their own (the capture effects' depth surfaces and open capture, the grid
// warp's grid) names its hooks; the show keeps them in module order, and the layer drawing
// and the show runner's reset path run them.
#pragma once

struct Show;

struct EffectHooks {
    void (*afterLayers)(Show&) = nullptr;  // after the layers of a frame
    void (*invalidate)(Show&) = nullptr;   // before a device reset
    void (*restore)(Show&) = nullptr;      // after it
};

// In module order.
void runAfterLayersHooks(Show& show);
void invalidateEffectDeviceObjects(Show& show);
void restoreEffectDeviceObjects(Show& show);
