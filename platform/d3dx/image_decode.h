// Decoding of image files into 32-bit ARGB pixels, top row first.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/d3dx/d3dx8tex.h"

struct DecodedImage {
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    D3DFORMAT sourceFormat = D3DFMT_UNKNOWN;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
};

// False when the bytes are no image of a known format or cannot be decoded.
bool decodeImage(const void* data, size_t size, DecodedImage* image);
