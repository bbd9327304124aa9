/*
 * Turns A8R8G8B8 pixels into Y', Cb and Cr planes in integer arithmetic. The weights are computed
 * at compile time as 16.16 fixed-point numbers, so the loop has only multiplications, additions
 * and shifts. The picture is taken two rows at a time, because one row of chroma covers two rows
 * of luma. No state is kept between calls, and the caller owns the planes.
 */
#include "tools/demo-capture/colour_convert.h"

namespace {

// BT.709 luma weights; limited range puts Y' on 16..235 and Cb, Cr on 16..240.
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1.0 - kKr - kKb;
constexpr double kYScale = 219.0 / 255.0, kCScale = 224.0 / 255.0;

// Rounds to the nearest 1/65536, away from zero for negative weights, since the cast alone would
// cut towards zero. 0.5 * 224/255 is 28784.4 such units and becomes 28784.
constexpr int fixed(double v) { return static_cast<int>(v * 65536.0 + (v >= 0 ? 0.5 : -0.5)); }

constexpr int kYR = fixed(kKr * kYScale), kYG = fixed(kKg * kYScale), kYB = fixed(kKb * kYScale);
constexpr int kCbR = fixed(-kKr / (2 * (1 - kKb)) * kCScale), kCbG = fixed(-kKg / (2 * (1 - kKb)) * kCScale);
constexpr int kCbB = fixed(0.5 * kCScale);
constexpr int kCrR = fixed(0.5 * kCScale), kCrG = fixed(-kKg / (2 * (1 - kKr)) * kCScale);
constexpr int kCrB = fixed(-kKb / (2 * (1 - kKr)) * kCScale);

inline int red(std::uint32_t p) { return int(p >> 16) & 0xFF; }
inline int green(std::uint32_t p) { return int(p >> 8) & 0xFF; }
inline int blue(std::uint32_t p) { return int(p) & 0xFF; }

// 32768 is half a unit, so the shift rounds to nearest. For white the three weights add up to
// about 219/255, which gives 16 + 219 = 235; black gives 16.
inline std::uint8_t luma(std::uint32_t p) {
    return std::uint8_t(16 + ((kYR * red(p) + kYG * green(p) + kYB * blue(p) + 32768) >> 16));
}

// Two rows of pixels to two rows of Y' and one of Cb and Cr.
void convertRowPair(const std::uint32_t* top, const std::uint32_t* bottom, unsigned width,
                    std::uint8_t* y0, std::uint8_t* y1, std::uint8_t* cb, std::uint8_t* cr) {
    // Reads and writes x + 1 too, hence the even width.
    for (unsigned x = 0; x < width; x += 2) {
        const std::uint32_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
        y0[x] = luma(a);
        y0[x + 1] = luma(b);
        y1[x] = luma(c);
        y1[x + 1] = luma(d);
        // Sums of four: the weights are a quarter, so the rounding and the shift take 2 more bits.
        const int r = red(a) + red(b) + red(c) + red(d);
        const int g = green(a) + green(b) + green(c) + green(d);
        const int bl = blue(a) + blue(b) + blue(c) + blue(d);
        // Pure blue in all four pixels sums to 1020: 28784 * 1020 shifted down by 18 bits is 112,
        // so Cb is 240. Greys have weights that cancel out and stay at 128.
        cb[x / 2] = std::uint8_t(128 + ((kCbR * r + kCbG * g + kCbB * bl + (1 << 17)) >> 18));
        cr[x / 2] = std::uint8_t(128 + ((kCrR * r + kCrG * g + kCrB * bl + (1 << 17)) >> 18));
    }
}

}  // namespace

void argbToYuv420(const std::uint32_t* argb, unsigned width, unsigned height, const Yuv420Planes& out) {
    for (unsigned row = 0; row + 1 < height; row += 2) {
        const std::uint32_t* top = argb + std::size_t(row) * width;
        convertRowPair(top, top + width, width, out.y + std::ptrdiff_t(row) * out.yStride,
                       out.y + std::ptrdiff_t(row + 1) * out.yStride,
                       out.cb + std::ptrdiff_t(row / 2) * out.cbStride,
                       out.cr + std::ptrdiff_t(row / 2) * out.crStride);
    }
}
