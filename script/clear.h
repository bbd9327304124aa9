// The clear every layer and the show runner use.
#pragma once
#include "platform/d3d/d3d8.h"

struct Show;

// The show's device's Clear with these values and the show's clear colour; returns its
// result (E_FAIL when the show has no device).
HRESULT clearTarget(const Show& show, DWORD count, const D3DRECT* rects, DWORD flags, float z,
                    DWORD stencil);
