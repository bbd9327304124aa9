// Images the player's loader cannot read (it takes PNG, JPEG, BMP, GIF, WebP and TGA)
// turned into PNG files: decoded by SDL_image's other readers (TIFF, PCX, LBM, PNM, XPM,
// XCF, QOI, ...), by stb_image (Photoshop PSD, Radiance HDR, Softimage PIC) or by FreeImage
// (DDS, OpenEXR, JPEG 2000 and more).
#include "tools/y3d-import/convert/import_images.h"

#include <SDL.h>
#include <SDL_image.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/d3dx/image_decode.h"
#include "tools/y3d-import/convert/import_freeimage.h"

namespace {

// Turns image bytes of many kinds into PNG. imageToPng tries the decoders in a fixed order, the
// player's own first, and stops at the first success; each fills the same width, height and
// unpadded RGBA buffer, which encodePng then writes. texelsToPng joins at that last step with
// pixels already decoded. The two player queries encode nothing: one goes by the file name, the
// other by a trial decode. The limit, 268435456 pixels, also keeps a row's byte count within an
// int.
constexpr long long kMaxPixels = 16384LL * 16384;

// Goes through unsigned char because tolower is undefined for negative values, which a plain char
// above 127 can give.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

// The encoder hands its output to the callback, which appends it; clearing first keeps a reused
// vector's old bytes out of the file. Rows are taken as exactly width * 4 bytes apart.
bool encodePng(std::vector<std::uint8_t>& png, int width, int height, const std::vector<std::uint8_t>& rgba) {
    png.clear();
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    return stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) != 0;
}

// The player's own decoder: ARGB pixels to RGBA bytes.
bool fromPlayer(const std::vector<std::uint8_t>& bytes, int& w, int& h, std::vector<std::uint8_t>& rgba) {
    DecodedImage image;
    if (!decodeImage(bytes.data(), bytes.size(), &image)) return false;
    w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    rgba.clear();
    // Alpha sits in the top byte, so 0x80FF4020 becomes the bytes FF 40 20 80.
    for (DWORD p : image.pixels)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    return true;
}

bool fromSdlImage(const std::vector<std::uint8_t>& bytes, const std::string& kind, int& w, int& h, std::vector<std::uint8_t>& rgba) {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_TIF | IMG_INIT_WEBP); });
    // The size fits an int because imageToPng has already refused anything above 0x7FFFFFFF bytes;
    // fromStb relies on the same check.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    std::string type = kind;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    // SDL_image knows this format as TIF only.
    if (type == "TIFF") type = "TIF";
    // The 1 hands rw to SDL_image, which closes it on failure too, so it must not be closed here.
    SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, type.c_str()) : nullptr;
    if (!loaded) return false;
    // ABGR8888 names the order within a 32-bit value; in little-endian memory the bytes run r, g,
    // b, a.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0),
                                                                SDL_FreeSurface);
    SDL_FreeSurface(loaded);
    if (!surface || surface->w <= 0 || surface->h <= 0 || static_cast<long long>(surface->w) * surface->h > kMaxPixels) return false;
    w = surface->w, h = surface->h;
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    if (SDL_LockSurface(surface.get()) != 0) return false;
    // Copied row by row because the surface's pitch may be larger than w * 4.
    for (int y = 0; y < h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    static_cast<std::size_t>(w) * 4, rgba.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
    SDL_UnlockSurface(surface.get());
    return true;
}

bool fromStb(const std::vector<std::uint8_t>& bytes, int& w, int& h, std::vector<std::uint8_t>& rgba) {
    int channels = 0;
    // Only the header is read here, so an oversized image is refused before its pixels are
    // allocated.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) || w <= 0 || h <= 0 ||
        static_cast<long long>(w) * h > kMaxPixels)
        return false;
    // The final 4 forces RGBA output whatever the file holds; channels still reports the file's
    // own count and is not used.
    std::unique_ptr<stbi_uc, void (*)(void*)> p(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4),
                                                stbi_image_free);
    if (!p) return false;
    rgba.assign(p.get(), p.get() + static_cast<std::size_t>(w) * h * 4);
    return true;
}

}  // namespace

bool playerReadsImageKind(const std::string& name) {
    // "a.b.PNG" gives "png"; a name without a dot gives an empty extension, which matches nothing.
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : lower(name.substr(dot + 1));
    for (const char* known : {"png", "jpg", "jpeg", "bmp", "gif", "webp", "tga"})
        if (ext == known) return true;
    return false;
}

bool playerDecodes(const std::vector<std::uint8_t>& bytes) {
    DecodedImage image;
    return !bytes.empty() && decodeImage(bytes.data(), bytes.size(), &image);
}

bool imageToPng(const std::vector<std::uint8_t>& bytes, const std::string& kind, std::vector<std::uint8_t>& png, std::string& why) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return why = "empty or too big", false;
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    // A decoder that fails may leave w and h changed, so they count only once one has succeeded.
    if (!fromPlayer(bytes, w, h, rgba) && !fromSdlImage(bytes, lower(kind), w, h, rgba) && !fromStb(bytes, w, h, rgba) &&
        !decodeWithFreeImage(bytes, lower(kind), kMaxPixels, w, h, rgba))
        return why = "no decoder here reads it", false;
    if (!encodePng(png, w, h, rgba)) return why = "cannot encode it as PNG", false;
    return true;
}

bool texelsToPng(const std::uint8_t* bgra, unsigned width, unsigned height, std::vector<std::uint8_t>& png, std::string& why) {
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    if (!bgra || width == 0 || height == 0 || static_cast<long long>(width) * height > kMaxPixels)
        return why = "the image has no pixels or too many", false;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // Swaps blue and red: 10 20 30 FF becomes 30 20 10 FF.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = bgra[i + 2], rgba[i + 1] = bgra[i + 1], rgba[i + 2] = bgra[i], rgba[i + 3] = bgra[i + 3];
    if (!encodePng(png, static_cast<int>(width), static_cast<int>(height), rgba)) return why = "cannot encode it as PNG", false;
    return true;
}
