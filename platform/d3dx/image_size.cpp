// The dimensions an image file claims, read from its header before any decoder sees it: a
// damaged header can claim 65535 x 65535 pixels, and SDL_image allocates (and clears) the
// whole surface before it finds out that the data is missing.
#include "platform/d3dx/image_size.h"

#include <cstring>

namespace {

// These readers build values byte by byte, so neither alignment nor the host's byte order matters.
// They check no bounds; the callers do that first.
UINT le16(const BYTE* p) { return p[0] | p[1] << 8; }
UINT be16(const BYTE* p) { return p[0] << 8 | p[1]; }
UINT le24(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16; }
std::int32_t le32(const BYTE* p) {
    // The top byte is widened to unsigned before the shift, as a value of 0x80 or more would not
    // fit a signed int.
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24);
}

bool bmpSize(const BYTE* d, size_t n, UINT* w, UINT* h) {
    // 26 bytes reach the end of the height field at offset 22.
    if (n < 26) return false;
    if (le32(d + 14) == 12) {  // the old OS/2 header with 16-bit sizes
        *w = le16(d + 18);
        *h = le16(d + 20);
        return true;
    }
    const std::int32_t width = le32(d + 18), height = le32(d + 22);
    // A negative height marks a bitmap stored top row first, so its magnitude is used. INT32_MIN
    // is refused because negating it overflows.
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    *w = static_cast<UINT>(width);
    *h = static_cast<UINT>(height < 0 ? -height : height);
    return true;
}

bool tgaSize(const BYTE* d, size_t n, UINT* w, UINT* h) {
    // The fixed TGA header is 18 bytes long. With no signature to test, whatever stands in the
    // size fields is taken as the claim.
    if (n < 18) return false;
    *w = le16(d + 12);
    *h = le16(d + 14);
    return true;
}

// The first image descriptor: the frame the decoder allocates.
bool gifSize(const BYTE* d, size_t n, UINT* w, UINT* h) {
    if (n < 13) return false;
    // Skips the 6-byte signature and the 7-byte screen descriptor.
    size_t at = 13;
    // The global colour table holds 2^(n+1) entries of 3 bytes, n being the low three bits: n = 7
    // gives 3 << 8 = 768 bytes.
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);
    while (at < n) {
        if (d[at] == 0x2C) {
            if (at + 9 > n) return false;
            *w = le16(d + at + 5);
            *h = le16(d + at + 7);
            return true;
        }
        // Only extensions may come before the first image; any other byte, the trailer included,
        // means there is no size to report.
        if (d[at] != 0x21 || at + 2 > n) return false;
        at += 2;  // extension introducer and label, then sub-blocks up to an empty one
        while (at < n && d[at] != 0) at += 1 + d[at];
        // Steps over the empty sub-block that ends the extension.
        ++at;
    }
    return false;
}

bool jpegSize(const BYTE* d, size_t n, UINT* w, UINT* h) {
    // Starts after the two-byte start-of-image marker.
    size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xFF) return false;
        const BYTE marker = d[at + 1];
        // Extra 0xFF bytes may pad a marker, so it moves on by one and looks again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers carry no length field, so the next two bytes must not be read as one.
        const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) {
            at += 2;
            continue;
        }
        const UINT length = be16(d + at + 2);
        // Start-of-frame markers fill C0 to CF except for C4, C8 and CC, which serve other
        // purposes and hold no dimensions.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the length comes one byte of precision, then the height before the width.
            if (at + 9 > n) return false;
            *h = be16(d + at + 5);
            *w = be16(d + at + 7);
            return true;
        }
        // The length counts its own two bytes, so a smaller value is damage. A length of 16 moves
        // on by 18, marker included.
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

UINT be32(const BYTE* p) { return UINT(p[0]) << 24 | UINT(p[1]) << 16 | UINT(p[2]) << 8 | p[3]; }

bool pngSize(const BYTE* d, size_t n, UINT* w, UINT* h) {
    // The header chunk must come first in a PNG, which fixes width and height at offsets 16 and
    // 20.
    if (n < 24 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    *w = be32(d + 16);
    *h = be32(d + 20);
    return true;
}

bool webpSize(const BYTE* d, size_t n, UINT* w, UINT* h) {
    // 30 bytes cover the size fields of all three chunk kinds below.
    if (n < 30) return false;
    // The extended header stores each canvas side less one in 24 bits: 799 stands for 800.
    if (std::memcmp(d + 12, "VP8X", 4) == 0) {
        *w = le24(d + 24) + 1;
        *h = le24(d + 27) + 1;
    } else if (std::memcmp(d + 12, "VP8L", 4) == 0) {
        // Lossless data packs both sides, less one, into 14 bits each, just after its signature
        // byte at offset 20.
        const DWORD bits = static_cast<DWORD>(le32(d + 21));
        *w = (bits & 0x3FFF) + 1;
        *h = ((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(d + 12, "VP8 ", 4) == 0) {
        *w = le16(d + 26) & 0x3FFF;
        *h = le16(d + 28) & 0x3FFF;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool claimedImageSize(const void* data, size_t size, D3DXIMAGE_FILEFORMAT format, UINT* width,
                      UINT* height) {
    // Apart from PNG, the readers do not check the file's signature, so the format must already
    // have been recognised.
    const auto* d = static_cast<const BYTE*>(data);
    switch (format) {
        case D3DXIFF_BMP: return bmpSize(d, size, width, height);
        case D3DXIFF_TGA: return tgaSize(d, size, width, height);
        case D3DXIFF_GIF: return gifSize(d, size, width, height);
        case D3DXIFF_JPG: return jpegSize(d, size, width, height);
        case D3DXIFF_WEBP: return webpSize(d, size, width, height);
        case D3DXIFF_PNG: return pngSize(d, size, width, height);
        default: return false;
    }
}

bool acceptableImageSize(UINT width, UINT height) {
    // Zero is caught here, since several of the readers pass a zero side on as they find it. A
    // side of exactly 16384 is still accepted.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}
