/*
 * Answers what an application asks before it has a device, then hands creation over to Device.
 * SDL's modes are translated into the platform's sizes and formats, and the resulting list serves
 * both mode enumeration and the checks on display formats. Nothing about the displays is stored:
 * each request asks SDL again, so an adapter or mode number holds only as long as SDL's own lists
 * stay the same. The free functions at the end create the root object and reach extras of Device
 * through its interface pointer.
 */
#include "platform/d3d/gl/gl_direct3d.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_formats.h"
#include "platform/win/win_sdl.h"

namespace glb {

namespace {

// Palette and other low-depth desktops have no format a device draws to: they stay P8, which
// CheckDeviceType refuses, so the framework says it cannot run in a window.
D3DFORMAT formatOf(Uint32 sdlFormat) {
    // The limit is 15 and not 16 because SDL counts RGB555 as 15 bits; a higher limit would turn
    // that desktop into P8.
    if (SDL_ISPIXELFORMAT_INDEXED(sdlFormat) || SDL_BITSPERPIXEL(sdlFormat) < 15) return D3DFMT_P8;
    switch (sdlFormat) {
        case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
        case SDL_PIXELFORMAT_RGB555: return D3DFMT_X1R5G5B5;
        default: return D3DFMT_X8R8G8B8;
    }
}

// Negative values are raised to 0 first, since converting -1 to unsigned would give 4294967295. A
// refresh rate of 0 is SDL's "unspecified" and is passed on as it is.
D3DDISPLAYMODE modeOf(const SDL_DisplayMode& m) {
    return D3DDISPLAYMODE{UINT(std::max(0, m.w)), UINT(std::max(0, m.h)), UINT(std::max(0, m.refresh_rate)),
                          formatOf(m.format)};
}

bool desktopMode(UINT adapter, D3DDISPLAYMODE* out) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(int(adapter), &m) != 0) return false;
    *out = modeOf(m);
    return true;
}

}  // namespace

Direct3D::Direct3D() = default;

// SDL reports an error as a negative number; it becomes 0 adapters, so validAdapter then refuses
// every index. Being const, this version can be called from validAdapter, which the interface's
// own method cannot.
UINT Direct3D::GetAdapterCountConst() const {
    int n = SDL_GetNumVideoDisplays();
    return n > 0 ? UINT(n) : 0;
}

UINT Direct3D::GetAdapterCount() { return GetAdapterCountConst(); }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
    if (!validAdapter(adapter) || !id) return D3DERR_INVALIDCALL;
    // Clears the fields not set below, and also the second half of the 16-byte identifier, of
    // which the hash fills only eight bytes.
    std::memset(id, 0, sizeof *id);
    const char* name = SDL_GetDisplayName(int(adapter));
    const char* driver = SDL_GetCurrentVideoDriver();
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL 3.3 on SDL %s", driver ? driver : "(no video)");
    std::snprintf(id->Description, sizeof id->Description, "Display %u (%s)", adapter, name ? name : "unnamed");
    // A stable identifier per adapter description.
    std::uint64_t h = 1469598103934665603ull;
    // The description contains the adapter number, so two monitors of the same name, "Display 0
    // (X)" and "Display 1 (X)", still get different identifiers.
    for (const char* p = id->Description; *p; ++p) h = (h ^ std::uint8_t(*p)) * 1099511628211ull;
    std::memcpy(id->DeviceIdentifier, &h, sizeof h);
    return S_OK;
}

// Keeps SDL's order and drops repeats, so an index from GetAdapterModeCount fits EnumAdapterModes.
// An invalid adapter gives an empty list.
std::vector<D3DDISPLAYMODE> Direct3D::modes(UINT adapter) const {
    std::vector<D3DDISPLAYMODE> list;
    if (!validAdapter(adapter)) return list;
    // An error gives a negative count, which skips the loop and leaves the desktop mode as the
    // only candidate.
    int n = SDL_GetNumDisplayModes(int(adapter));
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(int(adapter), i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
        D3DDISPLAYMODE d = modeOf(m);
        // Compared after translation, because different SDL formats can become the same one here:
        // 24-bit and 32-bit colour both turn into X8R8G8B8.
        auto same = [&](const D3DDISPLAYMODE& o) {
            return o.Width == d.Width && o.Height == d.Height && o.RefreshRate == d.RefreshRate && o.Format == d.Format;
        };
        if (std::none_of(list.begin(), list.end(), same)) list.push_back(d);
    }
    D3DDISPLAYMODE desk;
    if (list.empty() && desktopMode(adapter, &desk)) list.push_back(desk);
    return list;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) { return UINT(modes(adapter).size()); }

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
    if (!out) return D3DERR_INVALIDCALL;
    std::vector<D3DDISPLAYMODE> list = modes(adapter);
    // Also catches an invalid adapter, whose list is empty.
    if (mode >= list.size()) return D3DERR_INVALIDCALL;
    *out = list[mode];
    return S_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
    if (!validAdapter(adapter) || !out) return D3DERR_INVALIDCALL;
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(int(adapter), &m) == 0) {
        *out = modeOf(m);
        return S_OK;
    }
    // Reached when SDL cannot tell the current mode; the desktop mode is the next best answer.
    return desktopMode(adapter, out) ? S_OK : D3DERR_NOTAVAILABLE;
}

// Static and given the texture limit, so it can be filled without a device. Capabilities not set
// here stay 0, which reports them as absent.
D3DCAPS8 Direct3D::deviceCaps(UINT adapter, DWORD maxTexture) {
    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.MaxTextureWidth = caps.MaxTextureHeight = maxTexture;
    caps.MaxActiveLights = D3D_MAX_ACTIVE_LIGHTS;
    // Two stages, matching the two samplers that prepareDraw keeps up to date.
    caps.MaxSimultaneousTextures = 2;
    caps.MaxTextureBlendStages = 2;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 1;
    return caps;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (!validAdapter(adapter) || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = deviceCaps(adapter, kLargestTextureSide);
    return S_OK;
}

// The desktop's format counts even if the mode list does not contain it.
bool Direct3D::displayFormatOf(UINT adapter, D3DFORMAT f) const {
    for (const D3DDISPLAYMODE& m : modes(adapter))
        if (m.Format == f) return true;
    D3DDISPLAYMODE desk;
    return desktopMode(adapter, &desk) && desk.Format == f;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                  BOOL windowed) {
    if (!validAdapter(adapter)) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !d3d::formatAllows(display, d3d::kUseDisplay) || !displayFormatOf(adapter, display))
        return D3DERR_NOTAVAILABLE;
    D3DDISPLAYMODE desk;
    // A window shares the desktop's surface, so its display format must be the one the desktop has
    // now; full screen may use any listed format.
    if (windowed && (!desktopMode(adapter, &desk) || desk.Format != display)) return D3DERR_NOTAVAILABLE;
    // The back buffer must equal the display format, with one exception: A8R8G8B8 on an X8R8G8B8
    // display, which differs only in having alpha.
    bool compatible = backBuffer == display || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8);
    return compatible ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (!validAdapter(adapter)) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !displayFormatOf(adapter, adapterFormat)) return D3DERR_NOTAVAILABLE;
    // Usage is compared as a whole value, not bit by bit, so a combination of flags matches no
    // branch and is reported as not available. Depth formats are offered as surfaces only, render
    // targets as textures only.
    bool offered = false;
    if (usage == D3DUSAGE_DEPTHSTENCIL)
        offered = resourceType == D3DRTYPE_SURFACE && d3d::formatAllows(format, d3d::kUseDepth);
    else if (usage == D3DUSAGE_RENDERTARGET)
        offered = resourceType == D3DRTYPE_TEXTURE && d3d::formatAllows(format, d3d::kUseRenderTarget);
    else if (usage == 0)
        offered = resourceType == D3DRTYPE_TEXTURE && d3d::formatAllows(format, d3d::kUseTexture);
    return offered ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthFormatToCheck) {
    if (!validAdapter(adapter)) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !displayFormatOf(adapter, adapterFormat)) return D3DERR_NOTAVAILABLE;
    const bool target = d3d::formatAllows(renderTargetFormat, d3d::kUseRenderTarget) ||
                        d3d::formatAllows(renderTargetFormat, d3d::kUseBackBuffer);
    // Colour and depth are judged separately: any accepted depth format goes with any accepted
    // target format, whatever their bit depths.
    return target && d3d::formatAllows(depthFormatToCheck, d3d::kUseDepth) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!validAdapter(adapter) || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Whatever the check objects to, the caller gets the same invalid-call code.
    if (!d3d::checkBehaviorFlags(behaviorFlags).ok()) return D3DERR_INVALIDCALL;
    return Device::create(this, adapter, focusWindow, behaviorFlags, params, device);
}

}  // namespace glb

// Video has to be up before the object exists, since its methods query SDL's displays; if that
// fails the caller gets null.
IDirect3D8* createGLDirect3D8() {
    if (!winEnsureVideo()) return nullptr;
    return new glb::Direct3D();
}

bool glDeviceStats(IDirect3DDevice8* device, GLDeviceStats* stats) {
    // The cast yields null for a null pointer as well as for a device of another backend, so both
    // return false, here and in the functions below.
    auto* d = dynamic_cast<glb::Device*>(device);
    if (!d || !stats) return false;
    *stats = d->stats();
    return true;
}

bool glDeviceResetStats(IDirect3DDevice8* device) {
    auto* d = dynamic_cast<glb::Device*>(device);
    if (!d) return false;
    d->resetStats();
    return true;
}

bool glDeviceSetPresentOverlay(IDirect3DDevice8* device, GLPresentOverlay draw, void* user) {
    auto* d = dynamic_cast<glb::Device*>(device);
    if (!d) return false;
    d->setPresentOverlay(draw, user);
    return true;
}

bool glDeviceSimulateContextLoss(IDirect3DDevice8* device) {
    auto* d = dynamic_cast<glb::Device*>(device);
    if (!d) return false;
    d->simulateContextLoss();
    return true;
}
