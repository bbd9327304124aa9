/*
 * Decodes an image file held in memory through FreeImage. decodeWithFreeImage finds the format,
 * loads the bitmap, checks its size and converts it to one of two layouts, four floats or four
 * bytes a pixel, which copyRows then turns into packed RGBA bytes. Both the loaded and the
 * converted bitmap sit in unique_ptrs, so each early return frees them.
 */
#include "tools/y3d-import/convert/import_freeimage.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Bitmap = std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)>;

// A plain function, because the deleter type in Bitmap has the default calling convention and
// FreeImage's exports use another one on Windows.
void unload(FIBITMAP* b) { FreeImage_Unload(b); }

// Rows are stored bottom row first; floating-point images are clamped to 0..1 and given a
// 2.2 gamma, as the other decoders do with HDR files.
void copyRows(FIBITMAP* b, bool floats, int w, int h, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // With h = 4, source row 0 lands in output row 3 and source row 3 in output row 0.
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
        const BYTE* row = FreeImage_GetScanLine(b, y);
        for (int x = 0; x < w; ++x, out += 4) {
            if (floats) {
                const FIRGBAF& p = reinterpret_cast<const FIRGBAF*>(row)[x];
                const float c[4] = {p.red, p.green, p.blue, p.alpha};
                for (int i = 0; i < 4; ++i) {
                    // The finite test comes first: a NaN would pass through clamp, and turning it
                    // into a byte is undefined.
                    const float v = std::isfinite(c[i]) ? std::clamp(c[i], 0.0f, 1.0f) : 0.0f;
                    // Alpha stays linear: 0.5 gives 186 in a colour channel and 128 in alpha.
                    out[i] = static_cast<std::uint8_t>((i < 3 ? std::pow(v, 1 / 2.2f) : v) * 255 + 0.5f);
                }
            } else {
                const BYTE* p = row + x * 4;
                out[0] = p[FI_RGBA_RED], out[1] = p[FI_RGBA_GREEN], out[2] = p[FI_RGBA_BLUE], out[3] = p[FI_RGBA_ALPHA];
            }
        }
    }
}

}  // namespace

bool decodeWithFreeImage(const std::vector<std::uint8_t>& bytes, const std::string& kind, long long maxPixels, int& width,
                         int& height, std::vector<std::uint8_t>& rgba) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    // The stream reads the caller's buffer in place, so `bytes` must stay alive until the stream
    // is closed.
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    if (!memory) return false;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(("image." + kind).c_str());
    Bitmap loaded(format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format) ? FreeImage_LoadFromMemory(format, memory, 0) : nullptr,
                  unload);
    FreeImage_CloseMemory(memory);
    if (!loaded) return false;
    width = static_cast<int>(FreeImage_GetWidth(loaded.get()));
    height = static_cast<int>(FreeImage_GetHeight(loaded.get()));
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > maxPixels) return false;
    const bool floats = FreeImage_GetImageType(loaded.get()) != FIT_BITMAP;
    Bitmap standard(floats ? FreeImage_ConvertToRGBAF(loaded.get()) : FreeImage_ConvertTo32Bits(loaded.get()), unload);
    if (!standard) return false;
    copyRows(standard.get(), floats, width, height, rgba);
    return true;
}
