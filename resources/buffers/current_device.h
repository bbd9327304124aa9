// The process-wide drawing device: a copy of the framework's device pointer, set by the
// application when its device objects are initialised. All rendering code draws through it.
#pragma once
#include "platform/d3d/d3d8.h"

IDirect3DDevice8* currentDevice();
// Does not take a reference: the framework owns the device.
void setCurrentDevice(IDirect3DDevice8* device);
