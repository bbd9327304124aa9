// Memory device contexts, DIB sections and text output.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/font/gdi_objects.h"

namespace gdi {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kMaxDibSide = 16384;

// Extracts one 8-bit channel. The same helper serves both colour layouts, so the caller's shift
// decides which colour comes out.
BYTE channel(DWORD colour, int shift) { return static_cast<BYTE>((colour >> shift) & 0xFF); }

// COLORREF is 0x00BBGGRR, DIB pixels are 0x00RRGGBB.
DWORD dibPixel(COLORREF c) {
    // Swaps the red and blue bytes and leaves the top byte zero: the COLORREF 0x000000FF (red)
    // becomes the pixel 0x00FF0000.
    return DWORD{channel(c, 0)} << 16 | DWORD{channel(c, 8)} << 8 | channel(c, 16);
}

// Moves each channel from dst towards src by coverage/255. Coverage 255 gives exactly src, and the
// top byte of the result is zero.
DWORD blend(DWORD dst, DWORD src, unsigned coverage) {
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = channel(dst, shift), s = channel(src, shift);
        // The 127 takes the sign of the difference because integer division truncates towards
        // zero; this way rising and falling channels round alike. With coverage 128, 0 towards 255
        // gives 32767 / 255 = 128, and 255 towards 0 gives 255 - 128 = 127.
        int v = d + ((s - d) * static_cast<int>(coverage) + (s >= d ? 127 : -127)) / 255;
        out |= DWORD(v) << shift;
    }
    return out;
}

// Fills the half-open rectangle [x0, x1) by [y0, y1) after clipping it to the bitmap.
void fill(Bitmap& bm, int x0, int y0, int x1, int y1, DWORD pixel) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, bm.width), y1 = std::min(y1, bm.height);
    // A rectangle that is empty or wholly outside can leave x1 below x0 after clipping. The max
    // turns that into an empty range, since std::fill must not get an end before its start.
    for (int y = y0; y < y1; ++y) std::fill(bm.row(y) + x0, bm.row(y) + std::max(x0, x1), pixel);
}

// Blends a glyph's coverage into the bitmap in the text colour. The loop bounds are the glyph's
// own rows and columns cut down to those that land inside the bitmap, so no pixel needs a test of
// its own.
void drawGlyph(Bitmap& bm, const GlyphImage& g, int originX, int baseline, DWORD pixel) {
    // g.top counts upwards from the baseline while bitmap rows count downwards, hence the
    // subtraction: baseline 12 and top 9 put the first row at 3.
    const int left = originX + g.left, top = baseline - g.top;
    const int y0 = std::max(0, -top), y1 = std::min(g.rows, bm.height - top);
    const int x0 = std::max(0, -left), x1 = std::min(g.width, bm.width - left);
    for (int gy = y0; gy < y1; ++gy) {
        const unsigned char* src = g.coverage + static_cast<std::ptrdiff_t>(gy) * g.pitch;
        DWORD* dst = bm.row(top + gy) + left;
        for (int gx = x0; gx < x1; ++gx)
            if (src[gx]) dst[gx] = blend(dst[gx], pixel, src[gx]);
    }
}

}  // namespace

HDC CreateCompatibleDC(HDC) { return new DeviceContext; }

// Selected objects are not deleted with the context, only detached. Without clearing selectedIn, a
// later DeleteObject would follow a pointer to the freed context.
BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    if (dc->bitmap) dc->bitmap->selectedIn = nullptr;
    if (dc->font) dc->font->selectedIn = nullptr;
    delete dc;
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
    // Cleared before any check, so a caller who looks only at the pointer sees null on failure.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const long height = std::labs(long{h.biHeight});
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || height == 0 ||
        h.biWidth > kMaxDibSide || height > kMaxDibSide)
        return nullptr;
    auto bm = new Bitmap;
    bm->width = h.biWidth;
    bm->height = static_cast<int>(height);
    bm->topDown = h.biHeight < 0;
    // The trailing parentheses zero the pixels. The bitmap owns the array, so the pointer handed
    // out through bits is valid only until DeleteObject.
    bm->pixels.reset(new DWORD[static_cast<size_t>(bm->width) * bm->height]());
    if (bits) *bits = bm->pixels.get();
    return bm;
}

int SetMapMode(HDC dc, int mode) {
    if (!dc) return 0;
    int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

int GetDeviceCaps(HDC, int index) { return index == LOGPIXELSY ? kScreenDpi : 0; }

// The product is formed in 64 bits, so it cannot overflow. A quotient that does not fit an int
// gives -1, the same value as division by zero.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t p = std::int64_t{a} * b;
    std::int64_t q = p / c;
    const std::int64_t r = p % c;
    // Division truncates towards zero, so a remainder of at least half the divisor moves the
    // quotient one step away from zero. For -7 * 1 / 2, q is -3 and r is -1; 2 >= 2 holds, and the
    // result is -4.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -std::int64_t{c} : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}

// The object's dynamic type decides which slot it fills. The return value is the object it
// replaces, which is null when that slot was empty.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object) return nullptr;
    GdiObject* previous = nullptr;
    if (auto* bm = dynamic_cast<Bitmap*>(object)) {
        previous = dc->bitmap;
        dc->bitmap = bm;
    } else if (auto* font = dynamic_cast<Font*>(object)) {
        previous = dc->font;
        dc->font = font;
    } else {
        return nullptr;
    }
    // This must come before the next assignment: when an object is selected again into the same
    // context, previous and object are the same, and the reverse order would leave it marked as
    // unselected.
    if (previous) previous->selectedIn = nullptr;
    object->selectedIn = dc;
    return previous;
}

// selectedIn leads back to the context holding the object, whose slot is emptied first. Measuring
// or drawing text there then returns FALSE until a replacement is selected.
BOOL DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    if (DeviceContext* dc = object->selectedIn) {
        if (dc->bitmap == object) dc->bitmap = nullptr;
        if (dc->font == object) dc->font = nullptr;
    }
    delete object;
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!dc) return 0xFFFFFFFFu;
    // Masking to 24 bits keeps stored colours distinct from the 0xFFFFFFFF returned for a null
    // context.
    return std::exchange(dc->textColour, colour & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (!dc) return 0xFFFFFFFFu;
    return std::exchange(dc->backgroundColour, colour & 0xFFFFFF);
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!dc) return 0xFFFFFFFFu;
    return std::exchange(dc->align, align);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size) {
    if (!dc || !dc->font || !size || count < 0 || (count > 0 && !text)) return FALSE;
    LONG cx = 0;
    for (int i = 0; i < count; ++i) {
        GlyphImage g;
        // The cast keeps characters above 127 as codes 128 to 255 instead of negative numbers. A
        // character that cannot be loaded adds no width.
        if (dc->font->glyph(static_cast<unsigned char>(text[i]), false, &g)) cx += g.advance;
    }
    size->cx = cx;
    size->cy = dc->font->ascent + dc->font->descent;
    return TRUE;
}

int GetTextFaceA(HDC dc, int count, char* name) {
    if (!dc || !dc->font || !name || count <= 0) return 0;
    const char* family = dc->font->face->family_name ? dc->font->face->family_name : "";
    // count includes the terminating zero, so a buffer of 8 receives at most 7 characters:
    // "Liberation Sans" becomes "Liberat".
    const int n = std::min(count - 1, static_cast<int>(std::strlen(family)));
    std::memcpy(name, family, static_cast<size_t>(n));
    name[n] = 0;
    return n;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                 UINT count, const INT* dx) {
    if (!dc || !dc->bitmap || !dc->font || (count > 0 && !text)) return FALSE;
    Bitmap& bm = *dc->bitmap;
    Font& font = *dc->font;
    // The background goes in before the glyphs because blend mixes the ink with whatever the
    // bitmap already holds. A given rect replaces the measured cell but does not limit the glyphs.
    if (options & ETO_OPAQUE) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(count), &extent);
        RECT cell = rect ? *rect : RECT{x, y, x + extent.cx, y + extent.cy};
        fill(bm, cell.left, cell.top, cell.right, cell.bottom, dibPixel(dc->backgroundColour));
    }
    const DWORD ink = dibPixel(dc->textColour);
    int pen = x;
    for (UINT i = 0; i < count; ++i) {
        GlyphImage g;
        if (!font.glyph(static_cast<unsigned char>(text[i]), true, &g)) continue;
        // y is the top of the cell, so the baseline lies ascent pixels below it. The glyph must be
        // drawn before the next call to glyph, which reuses the memory behind coverage. Blank
        // glyphs have no coverage and only move the pen.
        if (g.coverage) drawGlyph(bm, g, pen, y + font.ascent, ink);
        pen += dx ? dx[i] : g.advance;
    }
    return TRUE;
}

}  // namespace gdi
