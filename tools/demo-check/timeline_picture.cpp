/*
 * Draws into one 32-bit memory bitmap in two ways: fill writes its pixels directly, while text
 * goes through the device context that the bitmap is selected into. The constructor builds
 * context, bitmap and font in that order and stops at the first one missing. The members left null
 * then make the drawing and measuring methods do nothing or return 0.
 */
#include "tools/demo-check/timeline_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/font/gdi.h"

namespace {

constexpr int kTextPixels = 12;  // the em height of the labels

// Splits 0x00RRGGBB into the three bytes RGB takes; each cast keeps the low 8 bits, so 0xFF8000
// becomes 255, 128, 0.
gdi::COLORREF colourRef(std::uint32_t rgb) {
    return gdi::RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
}

}  // namespace

TimelinePicture::TimelinePicture(int width, int height) : width_(width), height_(height) {
    using namespace gdi;
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc_ || !bitmap_ || !bits) return;
    pixels_ = static_cast<std::uint32_t*>(bits);
    SelectObject(dc_, bitmap_);
    // A negative height asks for the em height; a positive one would set the whole cell's height.
    font_ = CreateFontA(-kTextPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    if (!font_) return;
    SelectObject(dc_, font_);
    SetTextAlign(dc_, TA_TOP | TA_LEFT);
    SIZE extent{};
    GetTextExtentPoint32A(dc_, "0", 1, &extent);
    lineHeight_ = int(extent.cy);
}

TimelinePicture::~TimelinePicture() {
    // The context goes first because the font and the bitmap are still selected into it.
    gdi::DeleteDC(dc_);
    gdi::DeleteObject(font_);
    gdi::DeleteObject(bitmap_);
}

void TimelinePicture::fill(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    if (!pixels_) return;
    x0 = std::max(0, x0);
    x1 = std::min(width_, x1);
    // Rows are clipped by the loop bounds, columns by x0 and x1 above: -5 to 3 fills columns 0 to
    // 2.
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
        if (x0 < x1) std::fill(pixels_ + std::size_t(y) * width_ + x0, pixels_ + std::size_t(y) * width_ + x1, rgb & 0xFFFFFF);
}

void TimelinePicture::text(int x, int y, const char* text, std::uint32_t rgb) {
    if (!pixels_ || !font_) return;
    gdi::SetTextColor(dc_, colourRef(rgb));
    gdi::ExtTextOutA(dc_, x, y, 0, nullptr, text, UINT(std::strlen(text)), nullptr);
}

int TimelinePicture::textWidth(const char* text) const {
    if (!font_) return 0;
    gdi::SIZE extent{};
    gdi::GetTextExtentPoint32A(dc_, text, int(std::strlen(text)), &extent);
    return int(extent.cx);
}
