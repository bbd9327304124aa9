// The formats the device knows and what each may be used for, and the vertex formats it
// draws: one table for every backend, so that a format one device accepts the other accepts
// too. Backends map these formats to their own storage; they add no formats of their own.
#pragma once
#include "platform/d3d/d3d8types.h"

namespace d3d {

// What a format may be used for (bits of FormatInfo::uses).
enum FormatUse : DWORD {
    kUseTexture = 1u << 0,       // texture of the managed, system-memory or default pool
    kUseRenderTarget = 1u << 1,  // render-target texture
    kUseDisplay = 1u << 2,       // display mode
    kUseBackBuffer = 1u << 3,
    kUseDepth = 1u << 4,         // depth-stencil surface
    kUseStencil = 1u << 5,       // a depth format that also has stencil bits
    kUseIndex = 1u << 6,
};

struct FormatInfo {
    D3DFORMAT format;
    UINT bytesPerPixel;
    DWORD uses;
};

// The entry of `format`, or null for a format the device does not know.
const FormatInfo* formatInfo(D3DFORMAT format);
// Whether `format` may be used for every use in `uses`.
bool formatAllows(D3DFORMAT format, DWORD uses);
// Bytes per pixel (per index for index formats); 0 for an unknown format.
UINT bytesPerPixel(D3DFORMAT format);
// Known formats with one of `uses`, in table order; returns how many were written (at most
// `capacity`).
UINT formatsFor(DWORD uses, D3DFORMAT* out, UINT capacity);

// The description of a surface of that format, use and size (Size from the format's bytes).
D3DSURFACE_DESC surfaceDescOf(D3DFORMAT format, DWORD usage, UINT width, UINT height,
                              D3DPOOL pool = D3DPOOL_DEFAULT);

// Largest side of a back buffer or depth-stencil surface.
constexpr UINT kMaxSurfaceSide = 16384;

// Whether a vertex format is one the device draws: XYZ (optionally with a normal) or XYZRHW,
// optional diffuse and specular colours, and at most one 2D texture-coordinate set.
bool vertexFormatSupported(DWORD fvf);
// Bytes of one vertex of a supported format.
UINT vertexStride(DWORD fvf);

}  // namespace d3d
