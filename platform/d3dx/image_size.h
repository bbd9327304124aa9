// Limits on the images the loader decodes, checked on the sizes their headers claim.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/d3dx/d3dx8tex.h"

// Far beyond any texture the device takes (2048 on a side), small enough that decoding
// never needs more than 128 MiB per copy of the pixels.
constexpr UINT kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 25;

// The width and height in the header of an image of this format; false when the header is
// too short or damaged to say.
bool claimedImageSize(const void* data, size_t size, D3DXIMAGE_FILEFORMAT format, UINT* width,
                      UINT* height);
bool acceptableImageSize(UINT width, UINT height);
