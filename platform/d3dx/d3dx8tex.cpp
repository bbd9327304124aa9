/*
 * Creates textures on a device and fills them from encoded images. The path loader reads the whole
 * file and passes the bytes to the memory loader, which decodes them, applies the colour key,
 * settles size and format, creates the texture and fills its levels. Each level is packed row by
 * row into a locked rectangle. Both loaders clear the caller's pointer once the arguments pass and
 * set it only after the last level is written, so a later failure leaves it null.
 */
#include "platform/d3dx/d3dx8tex.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/d3dx/image_decode.h"
#include "platform/d3dx/image_ops.h"

namespace {

// Zero and D3DX_DEFAULT mean the same here. For mip levels the fallback is 0, which CreateTexture
// reads as a full chain.
UINT orDefault(UINT value, UINT fallback) {
    return value == D3DX_DEFAULT || value == 0 ? fallback : value;
}

// Sizes the device can hold: the request, clamped to the device's maximum.
void clampToDevice(IDirect3DDevice8* device, UINT* width, UINT* height) {
    D3DCAPS8 caps{};
    // When the caps cannot be read the sizes stay as requested; a reported maximum of 0 likewise
    // sets no limit.
    if (FAILED(device->GetDeviceCaps(&caps))) return;
    if (caps.MaxTextureWidth) *width = std::min(*width, static_cast<UINT>(caps.MaxTextureWidth));
    if (caps.MaxTextureHeight)
        *height = std::min(*height, static_cast<UINT>(caps.MaxTextureHeight));
}

HRESULT writeLevel(IDirect3DTexture8* texture, UINT level, const std::vector<DWORD>& pixels,
                   UINT width, UINT height, D3DFORMAT format) {
    D3DLOCKED_RECT locked{};
    const HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    auto* bytes = static_cast<BYTE*>(locked.pBits);
    // Rows are placed by the locked pitch, which can be larger than width times the bytes per
    // pixel.
    for (UINT y = 0; y < height; ++y)
        packRow(&pixels[static_cast<size_t>(y) * width], width, format,
                bytes + static_cast<size_t>(y) * locked.Pitch);
    return texture->UnlockRect(level);
}

// Top level resized from the image, each further level halved from the one above.
HRESULT fillLevels(IDirect3DTexture8* texture, const DecodedImage& image, D3DFORMAT format) {
    // The size is read back from level 0, so the pixels match the texture that exists and not the
    // one requested.
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    UINT w = desc.Width, h = desc.Height;
    std::vector<DWORD> pixels = resizeArea(image.pixels.data(), image.width, image.height, w, h);
    const DWORD levels = texture->GetLevelCount();
    for (UINT level = 0; level < levels; ++level) {
        if (level > 0) {
            // halveBox needs the size of the level above, so w and h are halved only afterwards. A
            // 5 x 3 top level is followed by 2 x 1 and then 1 x 1.
            pixels = halveBox(pixels.data(), w, h);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        hr = writeLevel(texture, level, pixels, w, h, format);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void describe(const DecodedImage& image, D3DXIMAGE_INFO* info) {
    *info = D3DXIMAGE_INFO{image.width,        image.height,      1, 1,
                           image.sourceFormat, D3DRTYPE_TEXTURE, image.fileFormat};
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    width = orDefault(width, 256);
    height = orDefault(height, 256);
    clampToDevice(device, &width, &height);
    if (format == D3DFMT_UNKNOWN || static_cast<UINT>(format) == D3DX_DEFAULT)
        format = D3DFMT_A8R8G8B8;
    return device->CreateTexture(width, height, orDefault(mipLevels, 0), usage, format, pool,
                                 texture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data,
                                            UINT size, UINT width, UINT height, UINT mipLevels,
                                            DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD,
                                            DWORD, D3DCOLOR colourKey,
                                            D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY*,
                                            IDirect3DTexture8** texture) {
    if (!device || !data || size == 0 || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DecodedImage image;
    if (!decodeImage(data, size, &image)) return D3DXERR_INVALIDDATA;
    // Filled before keying and scaling, so it describes the source image, and it stays filled if a
    // later step fails.
    if (sourceInfo) describe(image, sourceInfo);
    // Keying comes before the resize: the area filter blends neighbours, after which edge pixels
    // would no longer equal the key. The comparison includes alpha, so a key of 0xFFFF00FF matches
    // only opaque magenta. A key of 0 turns keying off.
    if (colourKey != 0)
        std::replace(image.pixels.begin(), image.pixels.end(), static_cast<DWORD>(colourKey),
                     DWORD{0});
    width = orDefault(width, image.width);
    height = orDefault(height, image.height);
    clampToDevice(device, &width, &height);
    // Settled before creation, because packRow writes nothing for a format it does not know.
    if (!packable(format)) format = D3DFMT_A8R8G8B8;
    IDirect3DTexture8* created = nullptr;
    HRESULT hr = device->CreateTexture(width, height, orDefault(mipLevels, 0), usage, format,
                                       pool, &created);
    if (FAILED(hr)) return hr;
    hr = fillLevels(created, image, format);
    if (FAILED(hr)) {
        // The texture is not yet handed to the caller, so it is released here or it would leak.
        created->Release();
        return hr;
    }
    *texture = created;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* path, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colourKey,
                                     D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture8** texture) {
    if (!device || !path || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return D3DERR_NOTFOUND;
    std::vector<BYTE> bytes;
    BYTE chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Stops at the first chunk past the limit, so an oversized file is not read to its end;
        // the check after the loop then rejects it.
        if (bytes.size() > 0x7FFFFFFF) break;  // beyond what any loader takes
    }
    // A read error ends the loop just as the end of the file does, so the two are told apart here,
    // before fclose invalidates the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return D3DERR_NOTFOUND;
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
    return D3DXCreateTextureFromFileInMemoryEx(
        device, bytes.data(), static_cast<UINT>(bytes.size()), width, height, mipLevels, usage,
        format, pool, filter, mipFilter, colourKey, sourceInfo, palette, texture);
}
