// The timeline's picture: 0x00RRGGBB pixels, top row first, held in a memory bitmap of the
// font layer, so that its labels are drawn with the overlay's FreeType text and no window.
#pragma once
#include <cstdint>

namespace gdi {
struct DeviceContext;
struct GdiObject;
}  // namespace gdi

class TimelinePicture {
public:
    // Every pixel black; no bitmap (ok() false) for a side of 0 or beyond the font layer's limit.
    TimelinePicture(int width, int height);
    ~TimelinePicture();
    TimelinePicture(const TimelinePicture&) = delete;
    TimelinePicture& operator=(const TimelinePicture&) = delete;

    bool ok() const { return pixels_ != nullptr; }
    // False when no font file was found: the picture is then drawn without its labels.
    bool hasFont() const { return font_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* pixels() const { return pixels_; }

    // Pixels x0 .. x1 - 1, y0 .. y1 - 1, clipped to the picture.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t rgb);
    // One line of anti-aliased text with its cell's top left corner at x, y (nothing without
    // a font); textWidth is its advance, lineHeight the cell's height (0 without a font).
    void text(int x, int y, const char* text, std::uint32_t rgb);
    int textWidth(const char* text) const;
    int lineHeight() const { return lineHeight_; }

private:
    int width_ = 0, height_ = 0, lineHeight_ = 0;
    std::uint32_t* pixels_ = nullptr;
    gdi::DeviceContext* dc_ = nullptr;
    gdi::GdiObject* bitmap_ = nullptr;
    gdi::GdiObject* font_ = nullptr;
};
