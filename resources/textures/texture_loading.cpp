/*
 * Turns image data into managed textures, merges one image into another's alpha, and creates
 * render targets with their depth surfaces. An alpha texture takes two loadImageTexture calls, the
 * second at the first image's size, and then copyAlphaChannel. A render target is created only
 * after the device's limits and format support have been checked, and its depth surface is made
 * separately. The create functions return a reference the caller must release, or null after
 * releasing whatever they had acquired.
 */
#include "resources/textures/texture_loading.h"

#include <algorithm>

#include "platform/d3dx/d3dx8.h"
#include "resources/data/data_access.h"

namespace textures {

IDirect3DTexture8* loadImageTexture(IDirect3DDevice8* device, DataSource& data,
                                    const std::string& name, const ImageSize* size,
                                    D3DXIMAGE_INFO* info) {
    const UINT width = size ? size->width : D3DX_DEFAULT;
    const UINT height = size ? size->height : D3DX_DEFAULT;
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = E_FAIL;
    DataSource::DataBuffer buffer;
    if (!data.readAll(name, buffer)) {
        data.printReadFailed(name, &DataSource::printTextureLoadFailed, false);
        return nullptr;
    }
    // Without a device hr stays E_FAIL, so that case takes the same failure path and prints the
    // same message.
    if (device)
        hr = D3DXCreateTextureFromFileInMemoryEx(
            device, buffer.data(), static_cast<UINT>(buffer.size()), width, height, D3DX_DEFAULT, 0,
            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, &texture);
    if (FAILED(hr) || !texture) {
        safeRelease(texture);
        data.printTextureLoadFailed(name);
        return nullptr;
    }
    return texture;
}

namespace {

// Writes the alpha texel's low byte into the colour texel's top byte over the overlap of
// the two locked levels.
void mergeLevel(const D3DLOCKED_RECT& c, const D3DLOCKED_RECT& a, UINT width, UINT height) {
    // Pitch counts bytes and may exceed width * 4, so each row start is found on a BYTE pointer
    // before the cast to texels.
    for (UINT y = 0; y < height; ++y) {
        auto* colourRow = reinterpret_cast<DWORD*>(static_cast<BYTE*>(c.pBits) + y * c.Pitch);
        const auto* alphaRow =
            reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(a.pBits) + y * a.Pitch);
        // The colour's own alpha is masked off first. Colour 0xFF102030 with alpha texel
        // 0xFF808080 gives 0x80102030.
        for (UINT x = 0; x < width; ++x)
            colourRow[x] = (colourRow[x] & 0x00FFFFFFu) | ((alphaRow[x] & 0xFFu) << 24);
    }
}

}  // namespace

bool copyAlphaChannel(IDirect3DTexture8* colour, IDirect3DTexture8* alpha) {
    // Each mip level is merged from the alpha image's own level, so the smaller levels need no
    // filtering again after the merge.
    const DWORD levels = std::min(colour->GetLevelCount(), alpha->GetLevelCount());
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC cd{}, ad{};
        if (FAILED(colour->GetLevelDesc(level, &cd)) || FAILED(alpha->GetLevelDesc(level, &ad)))
            return false;
        // Both were made at the same size, so the levels match; the overlap guards the rest.
        const UINT width = std::min(cd.Width, ad.Width);
        const UINT height = std::min(cd.Height, ad.Height);
        D3DLOCKED_RECT c{}, a{};
        if (FAILED(colour->LockRect(level, &c, nullptr, 0))) return false;
        // The colour level is already locked here and must be unlocked before leaving. Levels
        // merged earlier keep their new alpha, so after false the colour texture is only partly
        // merged.
        if (FAILED(alpha->LockRect(level, &a, nullptr, 0))) {
            colour->UnlockRect(level);
            return false;
        }
        mergeLevel(c, a, width, height);
        alpha->UnlockRect(level);
        colour->UnlockRect(level);
    }
    return true;
}

namespace {

// Tests the size against the device's limits, then asks Direct3D whether an A8R8G8B8 render-target
// texture works with the current display format.
bool canRenderIntoTexture(IDirect3DDevice8* device, int width, int height) {
    D3DCAPS8 caps{};
    if (FAILED(device->GetDeviceCaps(&caps))) return false;
    // Sizes come straight from the script: nothing the device cannot hold is ever created.
    if (width <= 0 || height <= 0 || static_cast<DWORD>(width) > caps.MaxTextureWidth ||
        static_cast<DWORD>(height) > caps.MaxTextureHeight)
        return false;
    // GetDirect3D adds a reference. The later checks are therefore joined into one result instead
    // of returning early, so that Release is reached whichever of them fails.
    IDirect3D8* d3d = nullptr;
    D3DDISPLAYMODE mode{};
    D3DDEVICE_CREATION_PARAMETERS params{};
    if (FAILED(device->GetDirect3D(&d3d)) || !d3d) return false;
    const bool ok = SUCCEEDED(device->GetDisplayMode(&mode)) &&
                    SUCCEEDED(device->GetCreationParameters(&params)) &&
                    SUCCEEDED(d3d->CheckDeviceFormat(params.AdapterOrdinal, params.DeviceType,
                                                     mode.Format, D3DUSAGE_RENDERTARGET,
                                                     D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8));
    d3d->Release();
    return ok;
}

}  // namespace

IDirect3DTexture8* createRenderTargetTexture(IDirect3DDevice8* device, int width, int height) {
    if (!device || !canRenderIntoTexture(device, width, height)) return nullptr;
    IDirect3DTexture8* texture = nullptr;
    // The texture has a single level, since drawing into it would not update smaller ones. Being
    // in the default pool, it must be released before a device reset.
    if (FAILED(D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 1,
                                 D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &texture))) {
        safeRelease(texture);
        return nullptr;
    }
    return texture;
}

IDirect3DSurface8* createRenderTargetDepth(IDirect3DDevice8* device, int width, int height) {
    IDirect3DSurface8* screenDepth = nullptr;
    if (!device || FAILED(device->GetDepthStencilSurface(&screenDepth)) || !screenDepth)
        return nullptr;
    // The description is copied out, so the reference that GetDepthStencilSurface added can be
    // dropped before the result is checked.
    D3DSURFACE_DESC desc{};
    const HRESULT described = screenDepth->GetDesc(&desc);
    screenDepth->Release();
    IDirect3DSurface8* depth = nullptr;
    // Only the format follows the current depth buffer; the size is the render target's, as
    // Direct3D 8 needs a depth surface at least as large as its target. Multisampling is off
    // because the target texture has none.
    if (FAILED(described) ||
        FAILED(device->CreateDepthStencilSurface(static_cast<UINT>(width),
                                                 static_cast<UINT>(height), desc.Format,
                                                 D3DMULTISAMPLE_NONE, &depth))) {
        safeRelease(depth);
        return nullptr;
    }
    return depth;
}

}  // namespace textures
