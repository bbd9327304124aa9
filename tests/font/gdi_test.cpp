/*
 * Draws text through the GDI functions into 32-bit sections in memory and checks font choice, text
 * metrics and the pixels left behind. Canvas ties a device context, a bitmap and a font together.
 * A test first confirms ready(), since the other members use those handles unchecked, then lets
 * draw() change the pixels that ink() and at() read back. clear() resets them between drawings,
 * because ink() measures whatever has accumulated. The last tests call the functions directly for
 * refused input and for rounding.
 */
#include "platform/font/gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gdi;

namespace {

// A top-down 32-bit section selected into a memory context with a font, white on black.
class Canvas {
public:
    Canvas(int width, int height, const char* face, int pixelHeight, int weight = FW_NORMAL, DWORD italic = 0)
        : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // The negative height puts row 0 at the top, so at(x, y) and ink() can index y * width +
        // x. Four bytes per pixel leave no padding between rows.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // A negative height asks for the em size, while a positive one would ask for the cell
        // height. That is why 16 yields cells somewhat taller than 16.
        font_ = CreateFontA(-pixelHeight, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
        SelectObject(dc_, bitmap_);
        SelectObject(dc_, font_);
        SetTextColor(dc_, RGB(255, 255, 255));
        SetBkColor(dc_, RGB(0, 0, 0));
        SetTextAlign(dc_, TA_TOP | TA_LEFT);
    }
    ~Canvas() {
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        DeleteObject(font_);
    }
    bool ready() const { return dc_ && bitmap_ && bits_ && font_; }
    HDC dc() const { return dc_; }
    DWORD& at(int x, int y) { return bits_[y * width_ + x]; }
    SIZE extent(const std::string& s) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc_, s.data(), static_cast<int>(s.size()), &size));
        return size;
    }
    void draw(int x, int y, const std::string& s) {
        // ASSERT_TRUE leaves only draw() on failure, so the calling test runs on with nothing
        // drawn.
        ASSERT_TRUE(ExtTextOutA(dc_, x, y, ETO_OPAQUE, nullptr, s.data(), static_cast<UINT>(s.size()), nullptr));
    }
    // Bounding box of the pixels with any blue, and the total blue.
    struct Ink {
        // These starting values mark an empty box: without ink, right and bottom stay -1, which is
        // how callers detect a blank drawing.
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        long total = 0;
    };
    Ink ink() const {
        Ink k;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (int b = bits_[y * width_ + x] & 0xFF) {
                    k.left = std::min(k.left, x), k.right = std::max(k.right, x);
                    k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
                    k.total += b;
                }
        return k;
    }
    void clear(DWORD pixel) { std::fill(bits_, bits_ + width_ * height_, pixel); }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HFONT font_ = nullptr;
    DWORD* bits_ = nullptr;
};

TEST(Gdi, ArialResolvesToTheMetricCompatibleFace) {
    // Both weights must resolve to the same family name, so bold is a style of that face and not
    // another face.
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        Canvas c(64, 64, "Arial", 16, weight);
        ASSERT_TRUE(c.ready());
        char name[64];
        ASSERT_GT(GetTextFaceA(c.dc(), sizeof name, name), 0);
        EXPECT_STREQ(name, "Liberation Sans");
    }
    // An unknown face name still has to yield a usable font instead of a null handle.
    Canvas fallback(64, 64, "No Such Face Anywhere", 16);
    EXPECT_TRUE(fallback.ready());
}

TEST(Gdi, SingleCharacterExtentsAddUpAndShareTheCellHeight) {
    Canvas c(64, 64, "Arial", 16);
    ASSERT_TRUE(c.ready());
    const SIZE w = c.extent("W"), i = c.extent("i"), space = c.extent(" ");
    EXPECT_GT(w.cx, i.cx);
    EXPECT_GT(space.cx, 0);
    EXPECT_EQ(w.cy, i.cy);
    EXPECT_GE(w.cy, 16);  // em height plus some leading
    EXPECT_LE(w.cy, 21);
    // Widths simply add up, with no kerning between the letters, so text can be placed one
    // character at a time.
    EXPECT_EQ(c.extent("Wi").cx, w.cx + i.cx);
    EXPECT_EQ(c.extent("").cx, 0);
}

// Text is drawn with its cell's top-left at (x, y): capitals stand on the baseline,
// descenders go below it, and every printable character's ink stays inside its cell.
TEST(Gdi, InkLandsInsideTheCellOnTheBaseline) {
    Canvas c(96, 64, "Arial", 16);
    ASSERT_TRUE(c.ready());
    const int x = 20, y = 10, cy = c.extent("H").cy;
    c.draw(x, y, "H");
    Canvas::Ink h = c.ink();
    // H has no descender, so the row just below its lowest ink is the baseline the later
    // characters are compared with.
    const int baseline = h.bottom + 1;
    EXPECT_GE(h.left, x);
    EXPECT_LT(h.right, x + c.extent("H").cx);
    EXPECT_NEAR(baseline - h.top, 11.5, 1.0);  // cap height of 16 px text
    EXPECT_GT(baseline, y + cy / 2);
    EXPECT_LT(baseline, y + cy);

    c.clear(0);
    c.draw(x, y, "g");
    EXPECT_GT(c.ink().bottom, baseline);
    c.clear(0);
    c.draw(x, y, "'");
    EXPECT_LT(c.ink().bottom, baseline - 5);

    // The range is printable ASCII without the space (32), which would leave no ink and fail the
    // first check.
    for (int ch = 33; ch < 127; ++ch) {
        std::string s(1, static_cast<char>(ch));
        c.clear(0);
        c.draw(x, y, s);
        Canvas::Ink k = c.ink();
        ASSERT_GE(k.bottom, 0) << "no ink for " << s;
        EXPECT_GE(k.top, y) << s;
        EXPECT_LT(k.bottom, y + cy) << s;
        // Antialiasing may spill one column past either side: x - 1 on the left, and x + cx on the
        // right, where the cell's last column is x + cx - 1.
        EXPECT_GE(k.left, x - 1) << s;
        EXPECT_LE(k.right, x + c.extent(s).cx) << s;
    }
}

TEST(Gdi, AntiAliasedGreyInkOnAnOpaqueCell) {
    Canvas c(64, 40, "Arial", 16, FW_BOLD);
    ASSERT_TRUE(c.ready());
    // A background that is neither black nor grey shows which pixels the opaque cell overwrote, as
    // its three colour bytes differ.
    c.clear(0x00123456);
    c.draw(4, 4, "O");
    const SIZE cell = c.extent("O");
    bool partial = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            DWORD p = c.at(x, y);
            bool inCell = x >= 4 && x < 4 + cell.cx && y >= 4 && y < 4 + cell.cy;
            if (!inCell) {
                ASSERT_EQ(p, 0x00123456u) << x << "," << y;
                continue;
            }
            BYTE b = p & 0xFF;
            // Equal colour bytes mean grey: a blue of 0x80 requires 0x00808080. The cell's black
            // fill passes too, with b = 0.
            ASSERT_EQ(p, DWORD{b} * 0x010101u) << "grey at " << x << "," << y;
            partial |= b > 0 && b < 255;
        }
    EXPECT_TRUE(partial);
}

TEST(Gdi, BoldCarriesMoreInkThanRegular) {
    Canvas regular(64, 40, "Arial", 16, FW_NORMAL), bold(64, 40, "Arial", 16, FW_BOLD);
    ASSERT_TRUE(regular.ready() && bold.ready());
    regular.draw(2, 2, "H");
    bold.draw(2, 2, "H");
    EXPECT_GT(bold.ink().total, regular.ink().total * 5 / 4);
}

TEST(Gdi, OutputIsClippedToTheBitmap) {
    Canvas c(16, 12, "Arial", 40);
    ASSERT_TRUE(c.ready());
    // The positions cross the different edges, and the last lies wholly outside. draw() still
    // requires the call to succeed where nothing is visible.
    for (auto [x, y] : {std::pair{-30, -30}, {-5, 2}, {10, 8}, {15, -20}, {1000, 1000}})
        c.draw(x, y, "Wg@");
    Canvas::Ink k = c.ink();
    EXPECT_LE(k.right, 15);
    EXPECT_LE(k.bottom, 11);
}

TEST(Gdi, RefusesWhatItCannotDraw) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biBitCount = 24;
    // A non-null start value shows that the failing call itself sets the pointer to null.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biWidth = 1 << 20;
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, &size));  // no font selected
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, "a", 1, nullptr));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Gdi, MulDivRoundsToNearest) {
    struct Case {
        int a, b, c, expected;
    };
    // Halves round away from zero: 5 * 3 / 2 = 7.5 gives 8, and -7.5 gives -8. A zero divisor and
    // a result beyond 32 bits, such as 2^30 * 8, both return -1.
    for (Case k : {Case{12, 96, 72, 16}, {41, 24, 72, 14}, {5, 3, 2, 8}, {-5, 3, 2, -8}, {5, -3, 2, -8},
                   {7, 1, 3, 2}, {1, 1, 0, -1}, {0x40000000, 8, 1, -1}})
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
    // With 96 pixels per inch, the first case above is a 12 point font: 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
}

}  // namespace
