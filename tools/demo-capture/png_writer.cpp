#include "tools/demo-capture/png_writer.h"

#include <png.h>

#include <cstdio>

namespace {

constexpr int kCompressionLevel = 3;

// The rows through libpng; false when it reported an error (longjmp back here).
bool writeRows(png_structp png, png_infop info, std::FILE* file, const std::uint32_t* pixels,
               unsigned width, unsigned height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_compression_level(png, kCompressionLevel);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // In memory each pixel is B, G, R, A: written as R, G, B without the fourth byte.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    for (unsigned y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + std::size_t(y) * width));
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const std::uint32_t* pixels, unsigned width, unsigned height,
              const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && writeRows(png, info, file, pixels, width, height);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}
