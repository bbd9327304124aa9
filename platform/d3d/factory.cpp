/*
 * Stores one process-wide factory; creation returns null until it is set and versions match.
 */
#include "platform/d3d/d3d8.h"

namespace {
Direct3DFactory g_factory = nullptr;
}

void setDirect3DFactory(Direct3DFactory factory) { g_factory = factory; }

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !g_factory) return nullptr;
    return g_factory();
}
