// Rules of device creation and reset, resources, render targets and locks.
#include <algorithm>

#include "platform/d3d/device_formats.h"
#include "platform/d3d/device_rules.h"

namespace d3d {

namespace {

// Isolates the three processing bits so that checkBehaviorFlags can compare them without the other
// creation flags getting in the way.
constexpr DWORD kVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING;

// A listed mode of this size whose format is the back buffer's (or X8R8G8B8 under an
// A8R8G8B8 back buffer).
bool findMode(IDirect3D8& d3d, UINT adapter, const D3DPRESENT_PARAMETERS& p, D3DDISPLAYMODE* out) {
    const UINT count = d3d.GetAdapterModeCount(adapter);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m{};
        // A mode that cannot be read is skipped, so one failure does not hide the modes listed
        // after it.
        if (FAILED(d3d.EnumAdapterModes(adapter, i, &m))) continue;
        const bool format = m.Format == p.BackBufferFormat ||
                            (p.BackBufferFormat == D3DFMT_A8R8G8B8 && m.Format == D3DFMT_X8R8G8B8);
        if (m.Width != p.BackBufferWidth || m.Height != p.BackBufferHeight || !format) continue;
        // A requested rate of 0 accepts whatever rate is listed, and the first match in adapter
        // order wins. A request for 75 passes over a 60 Hz entry of the same size.
        if (p.FullScreen_RefreshRateInHz && m.RefreshRate != p.FullScreen_RefreshRateInHz) continue;
        *out = m;
        return true;
    }
    // On failure `*out` has not been written. displayModeOf relies on this to keep the values it
    // filled in beforehand.
    return false;
}

Check checkBufferUsage(UINT length, DWORD usage, D3DPOOL pool) {
    if (length == 0) return refuse(Rule::InvalidArgument, "length 0");
    // Masking off the permitted bits leaves a nonzero value if even one other usage bit is set.
    // Combining write-only with dynamic is accepted here.
    if (usage & ~DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC))
        return refuse(Rule::InvalidArgument, "usage a buffer cannot have");
    // This compares by enum order: default, managed and system memory come first, and whatever
    // lies above them is refused.
    if (pool > D3DPOOL_SYSTEMMEM) return refuse(Rule::InvalidArgument, "unknown pool");
    if (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC))
        return refuse(Rule::InvalidArgument, "dynamic buffers are not managed");
    return allow();
}

}  // namespace

// ---- device creation and reset ----

Check checkBehaviorFlags(DWORD flags) {
    const DWORD vp = flags & kVertexProcessing;
    // The equality tests demand exactly one bit. With no mode set the masked value is 0, and with
    // software and hardware together it is their sum, so neither case equals a single flag.
    const bool one = vp == D3DCREATE_SOFTWARE_VERTEXPROCESSING ||
                     vp == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
                     vp == D3DCREATE_MIXED_VERTEXPROCESSING;
    if (!one) return refuse(Rule::InvalidArgument, "not one vertex-processing mode");
    if ((flags & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return refuse(Rule::InvalidArgument, "a pure device needs hardware processing");
    return allow();
}

// Must run before checkPresentParameters, which judges the values as they stand and fills in
// nothing. A windowed request of 0 x 0 over an 800 x 600 window becomes 800 x 600.
void fillPresentDefaults(D3DPRESENT_PARAMETERS& p, D3DFORMAT desktopFormat, UINT windowWidth,
                         UINT windowHeight) {
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    // A full-screen request keeps its zeros, because its size and format have to match a mode the
    // adapter lists rather than follow the window.
    if (!p.Windowed) return;
    // A window with no client area reports 0, and the floor of 1 keeps the back buffer from having
    // an empty side. Width and height are filled independently, so a caller may give just one of
    // them.
    if (p.BackBufferWidth == 0) p.BackBufferWidth = std::max(1u, windowWidth);
    if (p.BackBufferHeight == 0) p.BackBufferHeight = std::max(1u, windowHeight);
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = desktopFormat;
}

Check checkPresentParameters(IDirect3D8& d3d, UINT adapter, D3DDEVTYPE type,
                             const D3DPRESENT_PARAMETERS& p) {
    const Check bad = refuse(Rule::InvalidArgument, "mode or formats the adapter does not offer");
    // Limits that need no adapter query come first: no multisampling, at most three back buffers,
    // a swap effect from 1 to 4, and sides within the surface limit.
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.BackBufferCount > 3 || p.SwapEffect < 1 ||
        p.SwapEffect > 4 || p.BackBufferWidth > kMaxSurfaceSide ||
        p.BackBufferHeight > kMaxSurfaceSide || !formatAllows(p.BackBufferFormat, kUseBackBuffer))
        return bad;
    D3DCAPS8 caps{};
    const HRESULT hr = d3d.GetDeviceCaps(adapter, type, &caps);
    // The HRESULT of the failed query is passed along, so the caller sees that code instead of the
    // general one for bad parameters.
    if (FAILED(hr)) return refuse(Rule::InvalidArgument, "no such device", hr);
    // Either branch below must fill this in, since the depth-format query needs the format of the
    // display mode: the desktop's in a window, the matched mode's in full screen.
    D3DDISPLAYMODE mode{};
    if (p.Windowed) {
        if (!(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED))
            return refuse(Rule::InvalidArgument, "cannot draw in a window", D3DERR_NOTAVAILABLE);
        if (FAILED(d3d.GetAdapterDisplayMode(adapter, &mode)) ||
            FAILED(d3d.CheckDeviceType(adapter, type, mode.Format, p.BackBufferFormat, TRUE)))
            return bad;
    } else if (!findMode(d3d, adapter, p, &mode)) {
        return bad;
    }
    // The depth format is looked at only when an automatic depth buffer is requested; otherwise
    // that field may hold anything.
    if (p.EnableAutoDepthStencil &&
        FAILED(d3d.CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, p.AutoDepthStencilFormat)))
        return bad;
    return allow();
}

// Covers the conditions under which Reset gives up without touching the device. The null test
// comes first because Reset dereferences the parameters right after this passes.
Check checkResetCall(const D3DPRESENT_PARAMETERS* params, bool inScene, bool recording) {
    if (!params) return refuse(Rule::InvalidArgument, "no params");
    if (inScene) return refuse(Rule::InvalidArgument, "in scene");
    if (recording) return refuse(Rule::StateBlockMisuse, "recording a state block");
    return allow();
}

// Separate from checkResetCall because Reset treats the outcomes differently: a refusal here marks
// the surface as lost, and the device then waits for another reset. A single live default-pool
// object is enough to refuse, while managed resources are not counted by the caller.
Check checkResetObjects(UINT defaultPoolObjects, UINT implicitExtraRefs) {
    if (defaultPoolObjects > 0 || implicitExtraRefs > 0)
        return refuse(Rule::ResetWithDefaultPoolObjects,
                      "default-pool objects or references on the back or depth buffer live");
    return allow();
}

HRESULT displayModeOf(IDirect3D8& d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params,
                      D3DDISPLAYMODE* mode) {
    if (!mode) return D3DERR_INVALIDCALL;
    if (params.Windowed) return d3d.GetAdapterDisplayMode(adapter, mode);
    // Starts from the requested values, which also serve as the answer if no listed mode matches.
    // A match replaces them, so a requested rate of 0 is reported as the listed mode's actual
    // rate.
    D3DDISPLAYMODE listed{params.BackBufferWidth, params.BackBufferHeight,
                          params.FullScreen_RefreshRateInHz, params.BackBufferFormat};
    findMode(d3d, adapter, params, &listed);
    *mode = listed;
    return S_OK;
}

// ---- resources ----

Check checkCreateTexture(const D3DCAPS8& caps, UINT width, UINT height, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool) {
    // Textures are bounded by the capabilities of this device, whereas depth surfaces and back
    // buffers use the fixed kMaxSurfaceSide.
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth ||
        height > caps.MaxTextureHeight)
        return refuse(Rule::InvalidArgument, "bad size");
    if (!formatAllows(format, kUseTexture))
        return refuse(Rule::InvalidArgument, "not a texture format");
    if (pool > D3DPOOL_SYSTEMMEM) return refuse(Rule::InvalidArgument, "unknown pool");
    // Dynamic textures need a capability the device does not report; depth textures too.
    if (usage & ~DWORD(D3DUSAGE_RENDERTARGET))
        return refuse(Rule::InvalidArgument, "usage a texture of this device cannot have");
    if (usage & D3DUSAGE_RENDERTARGET) {
        if (pool != D3DPOOL_DEFAULT)
            return refuse(Rule::InvalidArgument, "render targets live in the default pool");
        // The format has already passed the texture test, so a render-target texture needs a
        // format that allows both uses.
        if (!formatAllows(format, kUseRenderTarget))
            return refuse(Rule::InvalidArgument, "not a render-target format");
    }
    return allow();
}

// The full chain halves the longer side until it reaches 1. For 256 x 64 that is eight halvings,
// so `full` is 9; a request for 0 or 12 levels gives 9, and a request for 3 stays 3.
UINT textureLevels(UINT width, UINT height, UINT levels) {
    UINT full = 1;
    for (UINT side = std::max(width, height); side > 1; side >>= 1) ++full;
    return levels == 0 || levels > full ? full : levels;
}

Check checkCreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
    const Check c = checkBufferUsage(length, usage, pool);
    if (!c.ok()) return c;
    // An `fvf` of 0 declares no vertex format and skips the test; a nonzero one must be a format
    // the device can draw.
    if (fvf != 0 && !vertexFormatSupported(fvf))
        return refuse(Rule::InvalidArgument, "vertex format not drawn");
    return allow();
}

Check checkCreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    const Check c = checkBufferUsage(length, usage, pool);
    if (!c.ok()) return c;
    return formatAllows(format, kUseIndex) ? allow()
                                           : refuse(Rule::InvalidArgument, "not an index format");
}

Check checkCreateDepthStencil(UINT width, UINT height, D3DFORMAT format,
                              D3DMULTISAMPLE_TYPE multiSample) {
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        !formatAllows(format, kUseDepth) || multiSample != D3DMULTISAMPLE_NONE)
        return refuse(Rule::InvalidArgument, "bad size or depth format");
    return allow();
}

Check checkSetRenderTarget(const D3DSURFACE_DESC& target, const D3DSURFACE_DESC* depth) {
    if (!(target.Usage & D3DUSAGE_RENDERTARGET))
        return refuse(Rule::InvalidArgument, "not a render target");
    // Drawing without a depth buffer is allowed, so a null `depth` ends the checks here.
    if (!depth) return allow();
    if (!(depth->Usage & D3DUSAGE_DEPTHSTENCIL))
        return refuse(Rule::InvalidArgument, "not a depth-stencil surface");
    // The depth surface may be larger but not smaller on either side: for a 640 x 480 target, 800
    // x 600 passes and 800 x 400 is refused.
    if (depth->Width < target.Width || depth->Height < target.Height)
        return refuse(Rule::DepthSmallerThanTarget, "depth buffer smaller than the target");
    return allow();
}

// ---- locks ----

Check checkLockRect(const D3DSURFACE_DESC& desc, bool locked, const D3DLOCKED_RECT* out,
                    const RECT* rect) {
    if (!out) return refuse(Rule::InvalidArgument, "no locked rect");
    if (locked) return refuse(Rule::LockWhileLocked);
    // Render targets, depth buffers and default-pool textures have no memory to hand out.
    if ((desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ||
        desc.Pool == D3DPOOL_DEFAULT)
        return refuse(Rule::LockNotAllowed, "render target, depth or default-pool surface");
    // The right and bottom edges are exclusive, so `right` may equal the width, while an empty or
    // inverted rect is refused. The sign and order tests come before the casts: once `left` is at
    // least 0 and below `right`, converting `right` to UINT cannot turn a negative into a huge
    // value.
    if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
                 rect->top >= rect->bottom || UINT(rect->right) > desc.Width ||
                 UINT(rect->bottom) > desc.Height))
        return refuse(Rule::InvalidArgument, "rect outside the surface");
    return allow();
}

Check checkUnlock(bool locked) { return locked ? allow() : refuse(Rule::UnlockWithoutLock); }

Check checkLockBuffer(UINT length, bool locked, UINT offset, UINT size, BYTE** data) {
    if (!data) return refuse(Rule::InvalidArgument, "no data pointer");
    if (locked) return refuse(Rule::LockWhileLocked);
    // Testing `offset` first keeps `length - offset` from wrapping, and comparing against the
    // remainder avoids an overflowing `offset + size`. With length 100 and offset 60, a size of 50
    // exceeds the remaining 40 and is refused. Size 0 means up to the end, and `offset` may equal
    // `length`.
    if (offset > length || (size != 0 && size > length - offset))
        return refuse(Rule::InvalidArgument, "range beyond the buffer");
    return allow();
}

// Expects a rect that checkLockRect has accepted, since negative edges would wrap in the casts.
// With a pitch of 1024 and 4 bytes per pixel, top 2 and left 3 give 2048 + 12 = 2060.
size_t lockOffset(const D3DSURFACE_DESC& desc, INT pitch, const RECT* rect) {
    if (!rect) return 0;
    return size_t(rect->top) * size_t(pitch) +
           size_t(rect->left) * bytesPerPixel(desc.Format);
}

}  // namespace d3d
