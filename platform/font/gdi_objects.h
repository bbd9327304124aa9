// The objects behind the gdi handles. Internal to the font library.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "platform/font/gdi.h"

namespace gdi {

struct GdiObject {
    virtual ~GdiObject() = default;
    DeviceContext* selectedIn = nullptr;
};

struct Bitmap : GdiObject {
    int width = 0, height = 0;
    bool topDown = true;
    std::unique_ptr<DWORD[]> pixels;
    DWORD* row(int y) { return pixels.get() + static_cast<size_t>(topDown ? y : height - 1 - y) * width; }
};

// One anti-aliased glyph as FreeType rendered it: coverage rows and their place relative to
// the pen on the baseline.
struct GlyphImage {
    const unsigned char* coverage = nullptr;
    int width = 0, rows = 0, pitch = 0;
    int left = 0, top = 0;  // from the pen to the first column, from the baseline up to row 0
    int advance = 0;        // whole pixels
};

struct Font : GdiObject {
    ~Font() override;
    FT_Face face = nullptr;
    int ascent = 0, descent = 0;  // whole pixels, both positive
    bool emboldened = false, slanted = false;
    // False when the character cannot be loaded; `render` false only measures.
    bool glyph(unsigned char c, bool render, GlyphImage* image);
};

struct DeviceContext {
    Bitmap* bitmap = nullptr;
    Font* font = nullptr;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backgroundColour = RGB(255, 255, 255);
    UINT align = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
};

}  // namespace gdi
