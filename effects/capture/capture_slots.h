// What all capture effects share: the 512 x 512 depth-stencil surface used while a capture
// texture is the target, the depth slot and the saved-target slot.
//
// Outside a capture the depth slot holds the shared surface (its creation reference).
// A begin makes the capture texture's top level the target with the shared surface as depth
// buffer (none when the texture is larger than it) and keeps the previous depth buffer in
// the depth slot and the previous target in the saved-target slot, without references (the
// device and its swap chain keep the screen's surfaces alive). An end puts both back.
//
// At most one capture is open: a begin while one is open closes it first, an end with none
// open does nothing, and a capture still open after the frame's layers is closed then. The
// shared surface lives in device memory: it is released before a device reset and made
// again after it, and released by shutdown, which never touches the screen's surfaces.
#pragma once
#include "platform/d3d/d3d8.h"

namespace CaptureSlots {

constexpr UINT kDepthSize = 512;

// Makes the shared depth surface unless it exists: the format of the device's own depth
// buffer, 512 x 512, no multisampling. False when the device has no depth buffer or the
// creation fails (captures then draw without one).
bool createSharedDepth();
// Begin and end marker of a capture into the texture library's entry `texture`.
void begin(int texture);
void end();
// Closes a capture left open (after the frame's layers).
void closeOpen();
// Before and after a device reset.
void invalidate();
void restore();
// Closes an open capture and releases the shared surface.
void shutdown();

// For tests and tools.
bool captureOpen();
IDirect3DSurface8* depthSlot();
IDirect3DSurface8* savedTarget();
IDirect3DSurface8* sharedDepth();

}  // namespace CaptureSlots
