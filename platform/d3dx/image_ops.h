// Pixel work of the texture loader, on 32-bit ARGB pixels (alpha in bits 24 to 31): resizing,
// mip reduction, and packing into the texture formats. Pure functions, no device.
#pragma once
#include <vector>

#include "platform/d3d/d3d8types.h"

// Resizes with an area filter: each destination pixel is the coverage-weighted mean of the
// source pixels under it (channels averaged independently). Sizes must be non-zero.
std::vector<DWORD> resizeArea(const DWORD* source, UINT sourceWidth, UINT sourceHeight,
                              UINT width, UINT height);

// The next mip level: each pixel the rounded mean of a 2 x 2 block (a 1-pixel side keeps
// its single row or column). The result is max(1, w/2) x max(1, h/2).
std::vector<DWORD> halveBox(const DWORD* source, UINT width, UINT height);

// Whether packRow can write the format, and bytes per pixel of it.
bool packable(D3DFORMAT format);
UINT packedSize(D3DFORMAT format);
void packRow(const DWORD* argb, UINT count, D3DFORMAT format, BYTE* out);
