// Limits on the images the loader decodes, checked on the sizes their headers claim.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/d3dx/d3dx8tex.h"

// Beyond any texture side a device takes (larger images are scaled down to the device's
// side). Within it, what memory allows: a decode that cannot get its pixels fails cleanly.
constexpr UINT kMaxImageSide = 16384;

// The width and height in the header of an image of this format; false when the header is
// too short or damaged to say.
bool claimedImageSize(const void* data, size_t size, D3DXIMAGE_FILEFORMAT format, UINT* width,
                      UINT* height);
bool acceptableImageSize(UINT width, UINT height);
