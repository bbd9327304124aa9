/*
 * Holds one device pointer, null until the setter first runs.
 */
#include "resources/buffers/current_device.h"

namespace {
IDirect3DDevice8* device = nullptr;
}  // namespace

IDirect3DDevice8* currentDevice() { return device; }

void setCurrentDevice(IDirect3DDevice8* d) { device = d; }
