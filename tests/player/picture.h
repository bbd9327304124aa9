// Pictures the tests look at: PNG files written by demo-capture and the X server's screen.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace player {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels x0 .. x1 - 1, y0 .. y1 - 1
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const Box&) const = default;
};
std::string toString(const Box& b);

// Opaque 0xRRGGBB pixels, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;

    bool valid() const { return width > 0 && height > 0; }
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * width + x]; }
    Picture crop(const Box& b) const;
    // Number of pixels in `b` (the whole picture by default) for which `match` holds.
    int count(const std::function<bool(std::uint32_t)>& match, Box b = {}) const;
    // Smallest box holding every pixel for which `match` holds (empty when none does).
    Box bounds(const std::function<bool(std::uint32_t)>& match) const;
};

Picture loadPng(const std::filesystem::path& path);
// The screen of an X server started with -fbdir (its frame buffer is an XWD image).
Picture loadXwd(const std::filesystem::path& path);

// Channels of 0xRRGGBB within `tolerance` of each other.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 2);
inline auto nearTo(std::uint32_t colour, int tolerance = 2) {
    return [=](std::uint32_t c) { return near(c, colour, tolerance); };
}
std::string hex(std::uint32_t colour);
// Pixels of two pictures of one size whose channels differ by more than `tolerance`.
int differingPixels(const Picture& a, const Picture& b, int tolerance);

}  // namespace player
