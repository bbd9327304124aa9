/*
 * Resizes images, halves them for mip levels and packs rows into texture formats. resizeArea works
 * out per-axis weights with coverage, then filters horizontally and vertically in floats, while
 * halveBox stays in integers because its blocks have equal weights. Packing is separate:
 * packedSize decides which formats exist and how many bytes a pixel takes, and packRow has to
 * agree with it. Channels are handled by bit shift, from blue at 0 to alpha at 24.
 */
#include "platform/d3dx/image_ops.h"

#include <algorithm>
#include <cmath>

namespace {

struct Weight {
    UINT index;
    float weight;
};

// For each destination position, the source positions it covers and their share.
std::vector<std::vector<Weight>> coverage(UINT sourceSize, UINT size) {
    std::vector<std::vector<Weight>> result(size);
    const double scale = static_cast<double>(sourceSize) / size;
    for (UINT i = 0; i < size; ++i) {
        const double begin = i * scale, end = (i + 1) * scale;
        // The check against sourceSize keeps the last interval inside the image if rounding pushes
        // its end slightly past it.
        for (UINT s = static_cast<UINT>(begin); s < sourceSize && s < end; ++s) {
            const double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            if (overlap > 0) result[i].push_back({s, static_cast<float>(overlap / scale)});
        }
    }
    return result;
}

float channel(DWORD pixel, int shift) { return static_cast<float>((pixel >> shift) & 0xFF); }

DWORD toPixel(const float c[4]) {
    DWORD pixel = 0;
    for (int k = 0; k < 4; ++k) {
        // Rounded weights can add up to slightly more than 1, so the clamp keeps a channel from
        // spilling into the next byte.
        const float v = std::clamp(std::round(c[k]), 0.0f, 255.0f);
        pixel |= static_cast<DWORD>(v) << (8 * k);
    }
    return pixel;
}

}  // namespace

std::vector<DWORD> resizeArea(const DWORD* source, UINT sourceWidth, UINT sourceHeight,
                              UINT width, UINT height) {
    // An unchanged size is a plain copy, skipping the weights and the float buffer.
    if (sourceWidth == width && sourceHeight == height)
        return std::vector<DWORD>(source, source + static_cast<size_t>(width) * height);
    const auto across = coverage(sourceWidth, width), down = coverage(sourceHeight, height);
    // Horizontal pass into floats (4 channels, B G R A by shift 0, 8, 16, 24).
    std::vector<float> rows(static_cast<size_t>(width) * sourceHeight * 4, 0.0f);
    // Filtering the axes separately costs the sum of both weight counts per pixel rather than
    // their product. The intermediate image has the new width but still the old height.
    for (UINT y = 0; y < sourceHeight; ++y) {
        const DWORD* row = source + static_cast<size_t>(y) * sourceWidth;
        for (UINT x = 0; x < width; ++x) {
            float* c = &rows[(static_cast<size_t>(y) * width + x) * 4];
            for (const Weight& w : across[x])
                for (int k = 0; k < 4; ++k) c[k] += w.weight * channel(row[w.index], 8 * k);
        }
    }
    // The vertical pass mixes whole rows of the float image. Values become integers only here, so
    // rounding happens once.
    std::vector<DWORD> result(static_cast<size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            float c[4] = {0, 0, 0, 0};
            for (const Weight& w : down[y]) {
                const float* s = &rows[(static_cast<size_t>(w.index) * width + x) * 4];
                for (int k = 0; k < 4; ++k) c[k] += w.weight * s[k];
            }
            result[static_cast<size_t>(y) * width + x] = toPixel(c);
        }
    }
    return result;
}

std::vector<DWORD> halveBox(const DWORD* source, UINT width, UINT height) {
    // An odd side rounds down: a width of 5 gives 2 pixels made from columns 0 to 3, and the last
    // column is not read.
    const UINT w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    // A side of 1 cannot be halved, so the step of 1 keeps the reads inside the image; blocks are
    // then 2 x 1, 1 x 2 or 1 x 1.
    const UINT stepX = width > 1 ? 2 : 1, stepY = height > 1 ? 2 : 1;
    std::vector<DWORD> result(static_cast<size_t>(w) * h);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            DWORD sum[4] = {0, 0, 0, 0};
            for (UINT dy = 0; dy < stepY; ++dy)
                for (UINT dx = 0; dx < stepX; ++dx) {
                    const DWORD p = source[static_cast<size_t>(y * stepY + dy) * width +
                                           x * stepX + dx];
                    for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 0xFF;
                }
            const DWORD n = stepX * stepY;
            DWORD pixel = 0;
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3. The
            // largest sum, 1020, still gives 255, so no channel overflows its byte.
            for (int k = 0; k < 4; ++k) pixel |= ((sum[k] + n / 2) / n) << (8 * k);
            result[static_cast<size_t>(y) * w + x] = pixel;
        }
    }
    return result;
}

bool packable(D3DFORMAT format) { return packedSize(format) != 0; }

// Zero marks a format packRow cannot write. A new format needs an entry here and a case there with
// the same byte count.
UINT packedSize(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4: return 2;
        default: return 0;
    }
}

namespace {

// Writes `count` pixels through `pack` (an A8R8G8B8 value to a texel of Bytes bytes), each
// texel's bytes in memory order, least significant first.
template <UINT Bytes, class Pack>
void packPixels(const DWORD* argb, UINT count, BYTE* out, Pack pack) {
    for (UINT i = 0; i < count; ++i) {
        const DWORD v = pack(argb[i]);
        // Shifting out the bytes one by one gives the same layout whatever the host's byte order,
        // and needs no alignment of out.
        for (UINT k = 0; k < Bytes; ++k) *out++ = static_cast<BYTE>(v >> (8 * k));
    }
}

}  // namespace

// One loop per format, so that the format is not looked at for every pixel.
void packRow(const DWORD* argb, UINT count, D3DFORMAT format, BYTE* out) {
    // Reduction keeps the top bits without rounding, so 255 becomes 31 and 7 becomes 0.
    const auto r5 = [](DWORD p) { return ((p >> 16) & 0xFF) >> 3; };
    const auto g5 = [](DWORD p) { return ((p >> 8) & 0xFF) >> 3; };
    const auto b5 = [](DWORD p) { return (p & 0xFF) >> 3; };
    switch (format) {
        case D3DFMT_A8R8G8B8: packPixels<4>(argb, count, out, [](DWORD p) { return p; }); break;
        // The unused byte is filled with ones, so it reads as opaque if taken for alpha.
        case D3DFMT_X8R8G8B8: packPixels<4>(argb, count, out, [](DWORD p) { return p | 0xFF000000u; }); break;
        case D3DFMT_R5G6B5:
            // Green gets six bits here, hence its own shift instead of g5: 0xFFFF8000 packs to
            // 0xFC00.
            packPixels<2>(argb, count, out, [&](DWORD p) { return r5(p) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | b5(p); });
            break;
        case D3DFMT_X1R5G5B5:
            packPixels<2>(argb, count, out, [&](DWORD p) { return 0x8000u | r5(p) << 10 | g5(p) << 5 | b5(p); });
            break;
        case D3DFMT_A1R5G5B5:
            // One bit of alpha is left, set from 128 upwards; 127 becomes fully transparent.
            packPixels<2>(argb, count, out, [&](DWORD p) {
                return ((p >> 24) >= 128 ? 0x8000u : 0u) | r5(p) << 10 | g5(p) << 5 | b5(p);
            });
            break;
        case D3DFMT_A4R4G4B4:
            // Keeps the high four bits of each channel: 0x80FF4020 packs to 0x8F42.
            packPixels<2>(argb, count, out, [](DWORD p) {
                return (p >> 28) << 12 | ((p >> 20) & 0xF) << 8 | ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF);
            });
            break;
        // Other formats leave out untouched and report nothing, so the caller has to ask packable
        // first.
        default: break;
    }
}
