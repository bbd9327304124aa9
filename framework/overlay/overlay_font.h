// Text in screen pixels over the picture, for the development overlay. The printable ASCII
// characters are rasterised once into one square A4R4G4B4 texture; drawText sends two
// pre-transformed triangles per character through a dynamic vertex buffer, in batches of
// at most 50 characters, inside a recorded state block that puts the caller's states back.
#pragma once
#include "platform/d3d/d3d8.h"

namespace gdi {
struct DeviceContext;
}

struct FontVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28);

constexpr DWORD D3DFVF_FONTVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD OVERLAYFONT_BOLD = 1;
constexpr DWORD OVERLAYFONT_ITALIC = 2;
constexpr DWORD OVERLAYFONT_FILTERED = 4;  // drawText: linear filtering

class OverlayFont {
public:
    static constexpr UINT kVertexCount = 300;
    static constexpr int kFirstChar = 32;
    static constexpr int kGlyphCount = 96;

    OverlayFont(const char* faceName, DWORD height, DWORD flags = 0);
    // Loads the system's face lookup ahead of the first initDeviceObjects (on any thread).
    static void prepareFaceLookup();
    ~OverlayFont();
    OverlayFont(const OverlayFont&) = delete;
    OverlayFont& operator=(const OverlayFont&) = delete;

    HRESULT initDeviceObjects(IDirect3DDevice8* device);
    HRESULT restoreDeviceObjects();
    HRESULT invalidateDeviceObjects();
    HRESULT deleteDeviceObjects();

    // Between BeginScene and EndScene. Line feeds return to x one line lower; other bytes
    // below 32 and from 127 on draw nothing. E_FAIL without a device, or before
    // restoreDeviceObjects.
    HRESULT drawText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags = 0);
    // The width drawText gives one line of `text`, in pixels.
    float textWidth(const char* text) const;
    // A filled rectangle in screen pixels in `colour` (its alpha blends it over the picture),
    // for a backdrop behind text. Same rules as drawText.
    HRESULT drawBox(float x0, float y0, float x1, float y1, D3DCOLOR colour);

    // Inspection for tests.
    UINT textureWidth() const { return texWidth_; }
    UINT textureHeight() const { return texHeight_; }
    float textScale() const { return textScale_; }
    IDirect3DTexture8* texture() const { return texture_; }
    // Texture-coordinate rectangle (left, top, right, bottom) of character c (32 to 126).
    const float* glyph(int c) const { return texCoords_[c - kFirstChar]; }
    bool glyphPlaced(int c) const { return placed_[c - kFirstChar]; }

private:
    HRESULT createGlyphTexture();
    HRESULT rasteriseGlyphs(gdi::DeviceContext* dc, DWORD* bits);
    HRESULT convertToTexture(const DWORD* bits);
    void setDrawingStates();
    void flush(FontVertex*& vertices, UINT& triangles);

    char faceName_[80];
    DWORD height_;
    DWORD flags_;
    IDirect3DDevice8* device_ = nullptr;
    IDirect3DTexture8* texture_ = nullptr;
    IDirect3DVertexBuffer8* vertexBuffer_ = nullptr;
    UINT texWidth_ = 0;
    UINT texHeight_ = 0;
    float textScale_ = 1.0f;
    float texCoords_[kGlyphCount][4] = {};
    bool placed_[kGlyphCount] = {};
    DWORD savedStateBlock_ = 0;
    DWORD drawStateBlock_ = 0;
};
