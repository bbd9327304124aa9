// The video's colour conversion: full-range RGB to limited-range BT.709 4:2:0, checked against
// the standard's values for known colours, and the 2x2 chroma average in padded planes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tools/demo-capture/colour_convert.h"

namespace {

struct Planes {
    int w, h, pad;
    std::vector<std::uint8_t> y, cb, cr;
    Planes(int width, int height, int padding)
        : w(width), h(height), pad(padding), y(std::size_t(w + pad) * h, 0xAA),
          cb(std::size_t(w / 2 + pad) * (h / 2), 0xAA), cr(cb.size(), 0xAA) {}
    Yuv420Planes view() { return {y.data(), cb.data(), cr.data(), w + pad, w / 2 + pad, w / 2 + pad}; }
    int yAt(int x, int r) const { return y[std::size_t(r) * (w + pad) + x]; }
    int cbAt(int x, int r) const { return cb[std::size_t(r) * (w / 2 + pad) + x]; }
    int crAt(int x, int r) const { return cr[std::size_t(r) * (w / 2 + pad) + x]; }
};

struct Known {
    std::uint32_t argb;
    int y, cb, cr;
};

// BT.709, limited range: black and white at 16 and 235, the primaries where the matrix puts them.
const Known kKnown[] = {
    {0x00000000, 16, 128, 128},  {0xFFFFFFFF, 235, 128, 128}, {0x80808080, 126, 128, 128},
    {0xFFFF0000, 63, 102, 240},  {0xFF00FF00, 173, 42, 26},   {0xFF0000FF, 32, 240, 118},
    {0xFFFFFF00, 219, 16, 138},  {0xFF00FFFF, 188, 154, 16},  {0xFFFF00FF, 78, 214, 230},
};

TEST(ColourConvert, KnownColoursGiveTheStandardsValues) {
    for (const Known& k : kKnown) {
        std::vector<std::uint32_t> px(4 * 2, k.argb);
        Planes p(4, 2, 0);
        argbToYuv420(px.data(), 4, 2, p.view());
        for (int x = 0; x < 4; ++x)
            for (int r = 0; r < 2; ++r) EXPECT_EQ(p.yAt(x, r), k.y) << std::hex << k.argb;
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(p.cbAt(x, 0), k.cb) << std::hex << k.argb;
            EXPECT_EQ(p.crAt(x, 0), k.cr) << std::hex << k.argb;
        }
    }
}

TEST(ColourConvert, ChromaIsTheAverageOfEachTwoByTwoAndPaddingStaysUntouched) {
    // 4x4 pixels: the top left block red and blue, the others each one known colour.
    const std::uint32_t red = kKnown[3].argb, blue = kKnown[5].argb, green = kKnown[4].argb,
                        white = kKnown[1].argb, black = kKnown[0].argb;
    const std::uint32_t px[16] = {red,  blue,  green, green,  //
                                  blue, red,   green, green,  //
                                  white, white, black, black,  //
                                  white, white, black, black};
    Planes p(4, 4, 3);
    argbToYuv420(px, 4, 4, p.view());
    EXPECT_EQ(p.yAt(0, 0), 63);
    EXPECT_EQ(p.yAt(1, 0), 32);
    EXPECT_EQ(p.yAt(0, 1), 32);
    EXPECT_EQ(p.yAt(2, 3), 16);
    // Half red, half blue: the average of their chroma (102 and 240, 240 and 118) within rounding.
    EXPECT_NEAR(p.cbAt(0, 0), 171, 1);
    EXPECT_NEAR(p.crAt(0, 0), 179, 1);
    EXPECT_EQ(p.cbAt(1, 0), 42);
    EXPECT_EQ(p.crAt(1, 0), 26);
    EXPECT_EQ(p.cbAt(0, 1), 128);
    EXPECT_EQ(p.cbAt(1, 1), 128);
    for (int r = 0; r < 4; ++r)
        for (int x = 4; x < 7; ++x) EXPECT_EQ(p.yAt(x, r), 0xAA) << "padding of row " << r;
    for (int r = 0; r < 2; ++r)
        for (int x = 2; x < 5; ++x) {
            EXPECT_EQ(p.cbAt(x, r), 0xAA);
            EXPECT_EQ(p.crAt(x, r), 0xAA);
        }
}

}  // namespace
