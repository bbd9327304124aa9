/*
 * Decodes PNG files and XWD screen images into rows of 0xRRGGBB values and measures them: matching
 * pixels are counted or boxed, rectangles cut out, colours compared channel by channel. Both
 * loaders report failure by returning a default Picture, whose valid() is false, so callers test
 * that before reading pixels. Boxes are half-open, and pixel (x, y) sits at index y * width + x.
 */
#include "tests/player/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace player {

std::string toString(const Box& b) {
    char text[64];
    std::snprintf(text, sizeof text, "[%d,%d)x[%d,%d)", b.x0, b.x1, b.y0, b.y1);
    return text;
}

Picture Picture::crop(const Box& b) const {
    Picture p;
    // Clipping to the picture keeps the row copies below inside px; a box wholly outside it
    // becomes empty and yields an invalid Picture.
    const Box c{std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, width), std::min(b.y1, height)};
    if (c.empty()) return p;
    p.width = c.x1 - c.x0;
    p.height = c.y1 - c.y0;
    for (int y = c.y0; y < c.y1; ++y)
        p.px.insert(p.px.end(), px.begin() + std::size_t(y) * width + c.x0,
                    px.begin() + std::size_t(y) * width + c.x1);
    return p;
}

int Picture::count(const std::function<bool(std::uint32_t)>& match, Box b) const {
    // An empty box stands for the whole picture, so a caller whose computed box came out empty
    // gets a count over everything, not 0.
    if (b.empty()) b = Box{0, 0, width, height};
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, height); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, width); ++x) n += match(at(x, y));
    return n;
}

Box Picture::bounds(const std::function<bool(std::uint32_t)>& match) const {
    // Starts inverted so that the first match sets all four edges: a lone match at (5, 7) gives
    // [5,6)x[7,8). With no match it stays inverted and the result is the all-zero box.
    Box b{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (match(at(x, y))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b.empty() ? Box{} : b;
}

Picture loadPng(const std::filesystem::path& path) {
    Picture p;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return p;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return p;
    p.width = c->w;
    p.height = c->h;
    for (int y = 0; y < c->h; ++y) {
        // Rows are stepped by pitch, which is in bytes, because a surface's rows may be padded
        // beyond w * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(c->pixels) + y * c->pitch);
        for (int x = 0; x < c->w; ++x) p.px.push_back(row[x] & 0xFFFFFFu);
    }
    SDL_FreeSurface(c);
    return p;
}

namespace {
std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

// XWD: a header of big-endian 32-bit fields (size, version 7, format, depth, width, height,
// x offset, byte order, unit, bit order, pad, bits per pixel, bytes per line, visual class,
// red, green and blue masks, bits per RGB, colour-map entries, colour count, ...), the
// window name, `colour count` 12-byte colour entries, then the pixels.
Picture loadXwd(const std::filesystem::path& path) {
    Picture p;
    std::ifstream in(path, std::ios::binary);
    const std::string d(std::istreambuf_iterator<char>(in), {});
    const auto* b = reinterpret_cast<const unsigned char*>(d.data());
    if (d.size() < 100) return p;
    auto field = [&](int i) { return bigEndian32(b + 4 * i); };
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5),
                        lsbFirst = field(7) == 0, bitsPerPixel = field(11),
                        bytesPerLine = field(12), colours = field(19);
    // Summed in 64 bits so that large header fields cannot wrap around before the size comparison;
    // a 160-byte header with 256 colours puts the pixels at 3232.
    const std::uint64_t offset = std::uint64_t(headerSize) + std::uint64_t(colours) * 12;
    if (field(1) != 7 || bitsPerPixel != 32 || width == 0 || width > 16384 || height > 16384 ||
        offset + std::uint64_t(bytesPerLine) * height > d.size())
        return p;
    p.width = int(width);
    p.height = int(height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* q = b + offset + std::uint64_t(y) * bytesPerLine + x * 4;
            const std::uint32_t v = lsbFirst ? (std::uint32_t(q[3]) << 24 | std::uint32_t(q[2]) << 16 |
                                                std::uint32_t(q[1]) << 8 | q[0])
                                             : bigEndian32(q);
            p.px.push_back(v & 0xFFFFFFu);
        }
    return p;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    // Channels are subtracted as ints because an unsigned difference would wrap below zero;
    // 0xFF4444 and 0xFF3030 differ by 0x14 at most, so they match at tolerance 0x30.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

int differingPixels(const Picture& a, const Picture& b, int tolerance) {
    int differing = 0;
    // Stops at the end of the shorter pixel array, so a difference in size adds nothing to the
    // count.
    for (std::size_t i = 0; i < a.px.size() && i < b.px.size(); ++i) differing += !near(a.px[i], b.px[i], tolerance);
    return differing;
}

std::string hex(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", colour & 0xFFFFFFu);
    return text;
}

}  // namespace player
