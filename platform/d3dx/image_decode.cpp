// The texture loader's decoding: PNG through libpng (png_decode.cpp), every other format
// through SDL_image.
#include "platform/d3dx/image_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>
#include <new>

#include "platform/d3dx/image_size.h"
#include "platform/d3dx/png_decode.h"

namespace {

// Ties an SDL_image signature test to the type name its loader expects and the format reported to
// the caller.
struct Kind {
    int (*is)(SDL_RWops*);
    const char* type;
    D3DXIMAGE_FILEFORMAT format;
};

// Formats that announce themselves by a signature. TGA has none and is tried last.
const Kind kKinds[] = {
    {IMG_isJPG, "JPG", D3DXIFF_JPG},
    {IMG_isBMP, "BMP", D3DXIFF_BMP}, {IMG_isGIF, "GIF", D3DXIFF_GIF},
    {IMG_isWEBP, "WEBP", D3DXIFF_WEBP},
};

// The call_once lets several threads decode at the same time while the codecs are set up a single
// time.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_WEBP); });
}

D3DFORMAT sourceFormatOf(const SDL_PixelFormat* f) {
    // Tested before the bit depth, since an 8-bit paletted surface would otherwise be reported as
    // L8.
    if (f->palette) return D3DFMT_P8;
    switch (f->BitsPerPixel) {
        case 32: return f->Amask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        case 24: return D3DFMT_R8G8B8;
        case 16:
            // A green mask of 0x07E0 has six bits, which marks 5-6-5; the 5-5-5 layouts have five.
            if (f->Gmask == 0x07E0) return D3DFMT_R5G6B5;
            return f->Amask ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        case 8: return D3DFMT_L8;
        default: return D3DFMT_UNKNOWN;
    }
}

// Returns a surface the caller must free, or null. The stream is closed on both paths once it has
// been opened.
SDL_Surface* load(const void* data, size_t size, D3DXIMAGE_FILEFORMAT* format) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return nullptr;
    const char* type = "TGA";
    *format = D3DXIFF_TGA;
    for (const Kind& kind : kKinds) {
        // SDL_image's tests put the read position back, so each test and the final load start at
        // the same byte.
        if (kind.is(rw)) {
            type = kind.type;
            *format = kind.format;
            break;
        }
    }
    UINT width = 0, height = 0;
    // Must come before the load, which allocates from the claimed size.
    if (!claimedImageSize(data, size, *format, &width, &height) ||
        !acceptableImageSize(width, height)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    // The 1 hands the stream over: SDL_image closes it whether or not the load succeeds.
    return IMG_LoadTyped_RW(rw, 1, type);
}

}  // namespace

bool decodeImage(const void* data, size_t size, DecodedImage* image) {
    // The upper limit keeps the size within the int that load passes to SDL.
    if (!data || size == 0 || size > 0x7FFFFFFF || !image) return false;
    if (isPng(data, size)) return decodePng(data, size, image);
    initialiseOnce();
    D3DXIMAGE_FILEFORMAT fileFormat;
    SDL_Surface* surface = load(data, size, &fileFormat);
    if (!surface) return false;
    // Taken before the conversion, after which the surface's own format would be ARGB for every
    // image.
    const D3DFORMAT sourceFormat = sourceFormatOf(surface->format);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!argb) return false;
    bool ok = argb->w > 0 && argb->h > 0 && SDL_LockSurface(argb) == 0;
    if (ok) {
        image->width = static_cast<UINT>(argb->w);
        image->height = static_cast<UINT>(argb->h);
        try {
            image->pixels.resize(static_cast<size_t>(image->width) * image->height);
        } catch (const std::bad_alloc&) {
            ok = false;  // more pixels than memory allows
        }
    }
    if (ok) {
        const auto* bytes = static_cast<const BYTE*>(argb->pixels);
        // Copied row by row because the surface pitch may exceed width * 4, while the result has
        // no padding. ARGB8888 is a packed 32-bit value, so it has the DWORD layout on any byte
        // order.
        for (UINT y = 0; y < image->height; ++y)
            std::memcpy(&image->pixels[static_cast<size_t>(y) * image->width],
                        bytes + static_cast<size_t>(y) * argb->pitch, image->width * 4);
        image->sourceFormat = sourceFormat;
        image->fileFormat = fileFormat;
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return ok;
}
