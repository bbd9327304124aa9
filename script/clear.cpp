#include "script/clear.h"

#include "resources/buffers/current_device.h"

namespace {
D3DCOLOR colour = 0;
}  // namespace

D3DCOLOR clearColour() { return colour; }

void setClearColour(D3DCOLOR value) { colour = value; }

HRESULT clearTarget(DWORD count, const D3DRECT* rects, DWORD flags, float z, DWORD stencil) {
    IDirect3DDevice8* device = currentDevice();
    if (!device) return E_FAIL;
    return device->Clear(count, rects, flags, colour, z, stencil);
}
