/*
 * Answers format questions from one constant table and works out surface sizes and vertex layouts.
 * Pixel and index format queries all go through the table, either by looking up a single entry or
 * by scanning it in order, and a format missing from it yields null, false or 0. Vertex formats
 * are judged from their FVF bits alone; vertexStride relies on vertexFormatSupported having
 * accepted the format first. Nothing here keeps mutable state.
 */
#include "platform/d3d/device_formats.h"

#include <iterator>

namespace d3d {

namespace {

constexpr DWORD kColour = kUseTexture | kUseRenderTarget | kUseBackBuffer;

// Texture formats are the ones the platform's cards of the time offered in every pool;
// render targets and displays only the 32- and 16-bit colour formats. X1R5G5B5 is a display
// format (a 15-bit desktop) but not a render target.
constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, kColour},
    {D3DFMT_X8R8G8B8, 4, kColour | kUseDisplay},
    {D3DFMT_R5G6B5, 2, kColour | kUseDisplay},
    {D3DFMT_X1R5G5B5, 2, kUseTexture | kUseBackBuffer | kUseDisplay},
    {D3DFMT_A1R5G5B5, 2, kUseTexture},
    {D3DFMT_A4R4G4B4, 2, kUseTexture},
    {D3DFMT_R8G8B8, 3, 0},
    {D3DFMT_D16, 2, kUseDepth},
    {D3DFMT_D24X8, 4, kUseDepth},
    {D3DFMT_D24S8, 4, kUseDepth | kUseStencil},
    {D3DFMT_D32, 4, kUseDepth},
    {D3DFMT_D15S1, 2, 0},
    {D3DFMT_D24X4S4, 4, 0},
    {D3DFMT_INDEX16, 2, kUseIndex},
    {D3DFMT_INDEX32, 4, kUseIndex},
};

constexpr DWORD kPositionMask = D3DFVF_POSITION_MASK;

}  // namespace

const FormatInfo* formatInfo(D3DFORMAT format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

bool formatAllows(D3DFORMAT format, DWORD uses) {
    const FormatInfo* info = formatInfo(format);
    // Every requested bit must be present, whereas formatsFor takes an entry with any one of them.
    // Without the zero test, an empty request would pass for every known format.
    return info && uses != 0 && (info->uses & uses) == uses;
}

UINT bytesPerPixel(D3DFORMAT format) {
    const FormatInfo* info = formatInfo(format);
    return info ? info->bytesPerPixel : 0;
}

UINT formatsFor(DWORD uses, D3DFORMAT* out, UINT capacity) {
    UINT n = 0;
    for (const FormatInfo& info : kFormats)
        if ((info.uses & uses) && n < capacity) out[n++] = info.format;
    return n;
}

D3DSURFACE_DESC surfaceDescOf(D3DFORMAT format, DWORD usage, UINT width, UINT height,
                              D3DPOOL pool) {
    // Size is a 32-bit product: 640 x 480 in D16 gives 614400, and the largest allowed side in a
    // 4-byte format, 16384 x 16384 x 4, gives 1073741824, which still fits.
    return D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool,
                           width * height * bytesPerPixel(format), D3DMULTISAMPLE_NONE, width,
                           height};
}

bool vertexFormatSupported(DWORD fvf) {
    const DWORD known = kPositionMask | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                        D3DFVF_TEXCOUNT_MASK;
    if (fvf & ~known) return false;
    const DWORD position = fvf & kPositionMask;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return false;
    // XYZRHW positions are already transformed and bypass lighting, so a normal has no use.
    if (position == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL)) return false;
    // The texture count is a number within the FVF, not a set of flags, so comparing it with TEX1
    // admits counts of 0 and 1 only.
    return (fvf & D3DFVF_TEXCOUNT_MASK) <= D3DFVF_TEX1;
}

UINT vertexStride(DWORD fvf) {
    UINT stride = (fvf & kPositionMask) == D3DFVF_XYZRHW ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) stride += 12;
    if (fvf & D3DFVF_DIFFUSE) stride += 4;
    if (fvf & D3DFVF_SPECULAR) stride += 4;
    // Testing the TEX1 bit works only because supported formats have at most one set; the count
    // for two sets does not contain that bit. XYZ with a normal and one set gives 12 + 12 + 8 =
    // 32.
    if (fvf & D3DFVF_TEX1) stride += 8;
    return stride;
}

}  // namespace d3d
