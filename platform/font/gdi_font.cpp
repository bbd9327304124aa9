// Fonts: the system picks the file for a face name (face_file.h), FreeType loads and renders
// its glyphs.
#include "platform/font/face_file.h"
#include "platform/font/gdi_objects.h"

#include FT_SYNTHESIS_H

#include <cmath>
#include <cstdlib>
#include <string>

namespace gdi {
namespace {

FT_Library library() {
    // Set up on first use; a failure is kept as null, which CreateFontA checks for.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// GDI's negative heights are the em size; positive ones the cell, ascent plus descent.
FT_UInt emPixels(FT_Face face, int height) {
    if (height < 0) return static_cast<FT_UInt>(-static_cast<long>(height));
    if (height == 0) return 16;
    // The descender is negative in font units, so this adds the two. With 1900, -500 and 2048
    // units per em, a cell of 30 pixels gives 30 * 2048 / 2400 = 25.6, so an em of 26.
    const long cell = face->ascender - face->descender;
    if (cell <= 0) return static_cast<FT_UInt>(height);
    return static_cast<FT_UInt>(std::lround(double(height) * face->units_per_EM / cell));
}

}  // namespace

Font::~Font() {
    if (face) FT_Done_Face(face);
}

bool Font::glyph(unsigned char c, bool render, GlyphImage* image) {
    const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
    if (FT_Load_Char(face, c, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    // Before the advance is read, because emboldening widens it too.
    if (emboldened) FT_GlyphSlot_Embolden(slot);
    if (slanted) FT_GlyphSlot_Oblique(slot);
    *image = GlyphImage{};
    // 26.6 fixed point rounded to whole pixels: 600 (9.375) gives 632 >> 6 = 9.
    image->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (!render) return true;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    // A glyph without pixels, such as a space, still succeeds with its advance and null coverage.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return bm.rows == 0 || bm.width == 0;
    // Points into the face's glyph slot, so it holds only until this face loads its next glyph.
    image->coverage = bm.buffer;
    image->width = static_cast<int>(bm.width);
    image->rows = static_cast<int>(bm.rows);
    image->pitch = bm.pitch;
    image->left = slot->bitmap_left;
    image->top = slot->bitmap_top;
    return true;
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD,
                  DWORD, DWORD, DWORD, DWORD, const char* faceName) {
    const bool bold = weight >= 600;
    FaceFile file;
    if (!library() || !resolveFace(faceName, bold, italic != 0, &file)) return nullptr;
    // Owned here until release(), so the early returns below also close the face.
    auto font = std::make_unique<Font>();
    if (FT_New_Face(library(), file.path.c_str(), file.index, &font->face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(font->face) ||
        FT_Set_Pixel_Sizes(font->face, 0, emPixels(font->face, height)) != 0)
        return nullptr;
    // Styles are synthesised only where the file lacks them: bold asked and weight 80 found is
    // thickened, 180 or more is not.
    font->emboldened = bold && file.weight < kFaceWeightDemibold;
    font->slanted = italic && !file.slanted;
    const FT_Size_Metrics& m = font->face->size->metrics;
    // Both are rounded up so that the cell holds the whole glyph: 1000 / 64 = 15.6 becomes 16.
    font->ascent = static_cast<int>((m.ascender + 63) >> 6);
    font->descent = static_cast<int>((-m.descender + 63) >> 6);
    return font.release();
}

}  // namespace gdi
