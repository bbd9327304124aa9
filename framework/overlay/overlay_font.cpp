/*
 * Builds and releases what the overlay text is drawn with. initDeviceObjects sizes a texture, has
 * GDI draw the glyphs into a bitmap and converts that to texels, filling the coordinate table that
 * drawing and measuring read. restoreDeviceObjects then adds the vertex buffer and two state
 * blocks; it has to come after, because the blocks record the texture pointer. Teardown runs in
 * reverse: invalidateDeviceObjects needs the device that deleteDeviceObjects forgets.
 */
#include "framework/overlay/overlay_font.h"

#include <cstring>
#include <utility>

#include "platform/font/face_file.h"
#include "platform/font/gdi.h"

namespace {

// 300 vertices of 28 bytes make 8400 bytes, room for 50 characters at six vertices each.
constexpr UINT kVertexBufferBytes = OverlayFont::kVertexCount * sizeof(FontVertex);

// The limits belong to the smaller size: height 20 gives 256, 21 gives 512 and 41 gives 1024.
UINT textureSizeFor(DWORD height) { return height > 40 ? 1024 : height > 20 ? 512 : 256; }

// The glyph image is white; the DIB's blue byte carries the coverage, its top four bits
// the texel's alpha.
WORD toA4R4G4B4(DWORD dibPixel) {
    // Coverage 200 (0xC8) becomes alpha 12 and the texel 0xCFFF. Coverage below 16 becomes 0,
    // wholly transparent.
    const WORD alpha = static_cast<WORD>((dibPixel & 0xFF) >> 4);
    return alpha ? static_cast<WORD>(alpha << 12 | 0x0FFF) : 0;
}

}  // namespace

OverlayFont::OverlayFont(const char* faceName, DWORD height, DWORD flags)
    : height_(height), flags_(flags) {
    // Names longer than 79 characters are cut. strncpy adds no terminator when it fills its count,
    // hence the explicit zero in the last byte.
    std::strncpy(faceName_, faceName ? faceName : "", sizeof faceName_ - 1);
    faceName_[sizeof faceName_ - 1] = 0;
}

void OverlayFont::prepareFaceLookup() { gdi::prepareFaceLookup(); }

// The order matters: the state blocks can be deleted only while device_ is still set.
OverlayFont::~OverlayFont() {
    invalidateDeviceObjects();
    deleteDeviceObjects();
}

// Keeps the pointer without taking a reference, so the device must outlive its use here. Calling
// this again replaces the texture, and restoreDeviceObjects must then run again to record the new
// one.
HRESULT OverlayFont::initDeviceObjects(IDirect3DDevice8* device) {
    device_ = device;
    textScale_ = 1.0f;
    if (!device_) return E_FAIL;
    const UINT size = textureSizeFor(height_);
    texWidth_ = texHeight_ = size;
    D3DCAPS8 caps{};
    // A device limited to 512 turns a wanted 1024 into 512 with textScale_ 0.5: glyphs are
    // rasterised at half size and drawText enlarges them again.
    if (SUCCEEDED(device_->GetDeviceCaps(&caps)) && caps.MaxTextureWidth < size) {
        // A zero limit would give scale 0, by which drawText and textWidth divide.
        if (caps.MaxTextureWidth == 0) return E_FAIL;
        textScale_ = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(size);
        texWidth_ = texHeight_ = caps.MaxTextureWidth;
    }
    safeRelease(texture_);
    // Cleared before anything can fail, so no glyph of an earlier texture still counts as placed.
    std::memset(texCoords_, 0, sizeof texCoords_);
    std::memset(placed_, 0, sizeof placed_);
    const HRESULT hr = device_->CreateTexture(texWidth_, texHeight_, 1, 0, D3DFMT_A4R4G4B4,
                                              D3DPOOL_MANAGED, &texture_);
    if (FAILED(hr)) return hr;
    return createGlyphTexture();
}

HRESULT OverlayFont::createGlyphTexture() {
    using namespace gdi;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(texWidth_);
    // A negative height makes the bitmap's rows run top-down, the order convertToTexture copies
    // them in.
    info.bmiHeader.biHeight = -static_cast<LONG>(texHeight_);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DWORD* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                      nullptr, 0);
    SetMapMode(dc, MM_TEXT);
    // Points to pixels at 72 points per inch: height 12 at 96 dpi gives 16, or 8 when textScale_
    // is 0.5. The minus sign below asks for character height rather than cell height.
    const int pixelHeight = MulDiv(static_cast<int>(height_),
                                   static_cast<int>(GetDeviceCaps(dc, LOGPIXELSY) * textScale_), 72);
    HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, (flags_ & OVERLAYFONT_BOLD) ? FW_BOLD : FW_NORMAL,
                             (flags_ & OVERLAYFONT_ITALIC) ? TRUE : FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName_);
    HRESULT hr = E_FAIL;
    if (dc && bitmap && bits && font) {
        SelectObject(dc, bitmap);
        SelectObject(dc, font);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, 0x00000000);
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        // The pixels belong to the bitmap, so their conversion to the texture has to finish in
        // this call, before the bitmap is deleted.
        hr = rasteriseGlyphs(dc, bits);
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(font);
    return hr;
}

// Glyphs go left to right in rows, one pixel apart. One that would reach past the texture
// is left out (and later drawn as nothing) rather than placed outside it.
HRESULT OverlayFont::rasteriseGlyphs(gdi::HDC dc, DWORD* bits) {
    LONG x = 0, y = 0;
    const LONG width = static_cast<LONG>(texWidth_), height = static_cast<LONG>(texHeight_);
    // Runs from 32 to 126. The table's last entry, for 127, stays unplaced.
    for (int c = kFirstChar; c < kFirstChar + kGlyphCount - 1; ++c) {
        const char ch = static_cast<char>(c);
        gdi::SIZE extent{};
        gdi::GetTextExtentPoint32A(dc, &ch, 1, &extent);
        // The test includes the one-pixel gap: in a 256 wide texture at x = 250, a glyph 5 wide
        // stays on the row and one 6 wide starts the next.
        if (x + extent.cx + 1 > width) {
            x = 0;
            y += extent.cy + 1;
        }
        if (x + extent.cx > width || y + extent.cy > height) continue;
        gdi::ExtTextOutA(dc, x, y, gdi::ETO_OPAQUE, nullptr, &ch, 1, nullptr);
        float* t = texCoords_[c - kFirstChar];
        t[0] = static_cast<float>(x) / static_cast<float>(width);
        t[1] = static_cast<float>(y) / static_cast<float>(height);
        t[2] = static_cast<float>(x + extent.cx) / static_cast<float>(width);
        t[3] = static_cast<float>(y + extent.cy) / static_cast<float>(height);
        placed_[c - kFirstChar] = true;
        // The empty column helps keep linear filtering from picking up the neighbouring glyph.
        x += extent.cx + 1;
    }
    return convertToTexture(bits);
}

HRESULT OverlayFont::convertToTexture(const DWORD* bits) {
    D3DLOCKED_RECT locked{};
    const HRESULT hr = texture_->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    auto* row = static_cast<BYTE*>(locked.pBits);
    // Texture rows advance by the driver's pitch, which may exceed the row's texels; the 32-bit
    // bitmap rows have no padding.
    for (UINT y = 0; y < texHeight_; ++y, row += locked.Pitch) {
        auto* texels = reinterpret_cast<WORD*>(row);
        const DWORD* pixels = bits + static_cast<size_t>(y) * texWidth_;
        for (UINT x = 0; x < texWidth_; ++x) texels[x] = toA4R4G4B4(pixels[x]);
    }
    texture_->UnlockRect(0);
    return S_OK;
}

HRESULT OverlayFont::restoreDeviceObjects() {
    if (!device_) return E_FAIL;
    // Releases an earlier buffer and blocks first, so a repeated call does not leak them.
    invalidateDeviceObjects();
    HRESULT hr = device_->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                             0, D3DPOOL_DEFAULT, &vertexBuffer_);
    if (FAILED(hr)) return hr;
    // Both blocks hold the same states: the first keeps the caller's values while drawing,
    // the second carries the drawing values.
    for (DWORD* token : {&savedStateBlock_, &drawStateBlock_}) {
        // Until EndStateBlock, the Set calls are recorded and not applied.
        device_->BeginStateBlock();
        setDrawingStates();
        hr = device_->EndStateBlock(token);
        // The buffer stays allocated after a failure, but drawStateBlock_ is still 0, so drawText
        // and drawBox refuse to draw.
        if (FAILED(hr)) {
            *token = 0;
            return hr;
        }
    }
    return S_OK;
}

// The saved block restores only what is listed here, so a state that drawing code changes must be
// added here as well.
void OverlayFont::setDrawingStates() {
    IDirect3DDevice8* d = device_;
    d->SetTexture(0, texture_);
    static constexpr std::pair<D3DRENDERSTATETYPE, DWORD> kRenderStates[] = {
        {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAREF, 0x08}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZENABLE, FALSE}, {D3DRS_STENCILENABLE, FALSE}, {D3DRS_CLIPPING, TRUE},
        {D3DRS_EDGEANTIALIAS, FALSE}, {D3DRS_CLIPPLANEENABLE, 0}, {D3DRS_VERTEXBLEND, 0},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE}, {D3DRS_FOGENABLE, FALSE},
    };
    for (auto [state, value] : kRenderStates) d->SetRenderState(state, value);
    static constexpr std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> kStage0[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {D3DTSS_MINFILTER, D3DTEXF_POINT}, {D3DTSS_MAGFILTER, D3DTEXF_POINT},
        {D3DTSS_MIPFILTER, D3DTEXF_NONE}, {D3DTSS_TEXCOORDINDEX, 0},
        {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    };
    for (auto [type, value] : kStage0) d->SetTextureStageState(0, type, value);
    // Ends the texture cascade after stage 0, so a caller's second texture does not mix into the
    // text.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Must run before a device reset, which fails while default-pool resources such as this vertex
// buffer exist. Cleared tokens make repeated calls harmless.
HRESULT OverlayFont::invalidateDeviceObjects() {
    safeRelease(vertexBuffer_);
    for (DWORD* token : {&savedStateBlock_, &drawStateBlock_}) {
        if (*token && device_) device_->DeleteStateBlock(*token);
        *token = 0;
    }
    return S_OK;
}

// Call invalidateDeviceObjects first: once device_ is null, it clears the block tokens without
// deleting the blocks.
HRESULT OverlayFont::deleteDeviceObjects() {
    safeRelease(texture_);
    device_ = nullptr;
    return S_OK;
}
