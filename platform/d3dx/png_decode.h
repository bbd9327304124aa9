// PNG decoding, quiet on damaged files (see png_decode.cpp for why it is not SDL_image's).
#pragma once
#include <cstddef>

#include "platform/d3dx/image_decode.h"

bool isPng(const void* data, size_t size);
bool decodePng(const void* data, size_t size, DecodedImage* image);
