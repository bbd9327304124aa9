// The show's clear colour and the clear every layer and the application use.
#pragma once
#include "platform/d3d/d3d8.h"

// 0 (transparent black) at program start; written only by setclearcolor.
D3DCOLOR clearColour();
void setClearColour(D3DCOLOR colour);

// The current device's Clear with these values and the clear colour; returns its result
// (E_FAIL when there is no device).
HRESULT clearTarget(DWORD count, const D3DRECT* rects, DWORD flags, float z, DWORD stencil);
