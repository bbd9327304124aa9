// Texture creation and image loading on any device of the drawing interface: images are
// decoded (PNG, JPEG, BMP, TGA, GIF, WebP) into 32-bit ARGB, resized to the texture's size
// with an area filter, and every mip level is box-filtered from the one above. Only
// CreateTexture, GetDeviceCaps and level locks are asked of the device.
#pragma once
#include "platform/d3d/d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

// Filter flags are accepted for their meaning on the platform; this loader always uses the
// area filter for the top level and the box filter for the mip chain.
constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3,
                D3DX_FILTER_TRIANGLE = 4, D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4,
    // Formats the platform's loader did not know; numbers of our own.
    D3DXIFF_GIF = 100, D3DXIFF_WEBP = 101,
};

struct D3DXIMAGE_INFO {
    UINT Width, Height, Depth, MipLevels;
    D3DFORMAT Format;  // of the source image, e.g. D3DFMT_R8G8B8 for a JPEG
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// Returned when the bytes are not an image this loader can decode.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

// An empty texture. Width or height D3DX_DEFAULT (or 0) give 256, levels D3DX_DEFAULT or 0 a
// full chain, format D3DFMT_UNKNOWN A8R8G8B8; sizes are clamped to the device's maximum.
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture);

// An image decoded into a new texture. Width and height D3DX_DEFAULT (or 0) take the image's
// own size (clamped to the device's maximum); levels D3DX_DEFAULT or 0 a full chain. Formats
// A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5 and A4R4G4B4 are filled; any other request
// (D3DFMT_UNKNOWN included) gets A8R8G8B8. A non-zero colour key turns texels of exactly
// that ARGB value into transparent black. `sourceInfo` (optional) describes the image.
// Fails with D3DXERR_INVALIDDATA for bytes that are no readable image, D3DERR_NOTFOUND for a
// file that cannot be read, or the device's code.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data,
                                            UINT size, UINT width, UINT height, UINT mipLevels,
                                            DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colourKey,
                                            D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* path, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colourKey,
                                     D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture8** texture);
