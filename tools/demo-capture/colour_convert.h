// The captured screen (full-range RGB) as the 4:2:0 pictures the video encoders take:
// limited-range BT.709 Y'CbCr, each chroma sample from the average of its 2x2 pixels.
#pragma once
#include <cstdint>

struct Yuv420Planes {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int yStride, cbStride, crStride;  // bytes from one row to the next
};

// `argb`: A8R8G8B8 words, rows top down (alpha ignored); `width` and `height` even.
void argbToYuv420(const std::uint32_t* argb, unsigned width, unsigned height, const Yuv420Planes& out);
