// PNG files are read with libpng directly rather than through SDL_image: SDL_image leaves
// libpng's default handlers in place, which print every error and warning (a damaged file,
// a slightly odd colour profile) on standard error, where the player's console output goes.
// Here errors end the decode quietly and warnings are ignored; gamma is not applied.
#include <png.h>

#include <csetjmp>
#include <new>
#include <cstring>

#include "platform/d3dx/image_size.h"
#include "platform/d3dx/png_decode.h"

namespace {

struct Source {
    const BYTE* data;
    size_t size;
    size_t offset;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (count > source->size - source->offset) png_error(png, "truncated");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

void quietError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void quietWarning(png_structp, png_const_charp) {}

D3DFORMAT sourceFormat(int colourType, bool transparency) {
    if (colourType == PNG_COLOR_TYPE_PALETTE) return D3DFMT_P8;
    if (colourType & PNG_COLOR_MASK_ALPHA) return D3DFMT_A8R8G8B8;
    if (colourType == PNG_COLOR_TYPE_GRAY) return transparency ? D3DFMT_A8R8G8B8 : D3DFMT_L8;
    return transparency ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
}

// Everything that must survive a longjmp lives outside the frame that calls setjmp.
struct Decode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    DecodedImage* image = nullptr;
    std::vector<png_bytep> rows;
};

bool run(Decode& d, Source& source) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &source, readBytes);
    png_set_user_limits(d.png, kMaxImageSide, kMaxImageSide);
    png_read_info(d.png, d.info);
    const png_uint_32 width = png_get_image_width(d.png, d.info);
    const png_uint_32 height = png_get_image_height(d.png, d.info);
    if (!acceptableImageSize(width, height)) return false;
    const int colourType = png_get_color_type(d.png, d.info);
    const bool transparency = png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
    png_set_expand(d.png);  // palette and low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(d.png);
    png_set_gray_to_rgb(d.png);
    png_set_bgr(d.png);                               // B G R A in memory: ARGB as a DWORD
    png_set_filler(d.png, 0xFF, PNG_FILLER_AFTER);    // opaque where there is no alpha
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    if (png_get_rowbytes(d.png, d.info) != static_cast<size_t>(width) * 4) return false;
    d.image->width = width;
    d.image->height = height;
    d.image->pixels.assign(static_cast<size_t>(width) * height, 0);
    d.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        d.rows[y] = reinterpret_cast<png_bytep>(&d.image->pixels[static_cast<size_t>(y) * width]);
    png_read_image(d.png, d.rows.data());
    d.image->sourceFormat = sourceFormat(colourType, transparency);
    d.image->fileFormat = D3DXIFF_PNG;
    return true;
}

}  // namespace

bool isPng(const void* data, size_t size) {
    return size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

bool decodePng(const void* data, size_t size, DecodedImage* image) {
    Source source{static_cast<const BYTE*>(data), size, 0};
    Decode d;
    d.image = image;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    bool ok = false;
    try {
        ok = d.info && run(d, source);
    } catch (const std::bad_alloc&) {
        ok = false;  // more pixels than memory allows
    }
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    if (!ok) *image = DecodedImage{};
    return ok;
}
