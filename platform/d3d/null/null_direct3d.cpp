/*
 * Answers Direct3D 8 adapter, mode, format and capability queries from a list of configurations,
 * and creates null devices from the same data. A process-wide list supplies createNullDirect3D8,
 * while createNullDirect3D8With takes its own; either way the object holds a copy of its adapters.
 * The queries look up the adapter first and then, where one matters, the device type. CreateDevice
 * fills in and checks the presentation parameters before it builds the device.
 */
#include "platform/d3d/null/null_direct3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d/null/null_device.h"

namespace {

// Starts with one default adapter. Being a function-local static, the list is built on first use,
// so it is ready even for a call made during static initialisation elsewhere.
std::vector<NullAdapterConfig>& configuredAdapters() {
    static std::vector<NullAdapterConfig> adapters{NullAdapterConfig{}};
    return adapters;
}

}  // namespace

// Gives six modes, all at 60 Hz: the three sizes in X8R8G8B8 first, then the same three in R5G6B5.
// Mode index 3 is therefore 640x480 in R5G6B5.
std::vector<D3DDISPLAYMODE> NullAdapterConfig::defaultModes() {
    std::vector<D3DDISPLAYMODE> modes;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
            modes.push_back({w, h, 60, format});
    return modes;
}

std::vector<D3DFORMAT> NullAdapterConfig::tableFormats(DWORD use) {
    // The buffer holds 32 formats, and the count returned for it must stay within that, since it
    // sets how much is copied out.
    D3DFORMAT formats[32];
    const UINT n = d3d::formatsFor(use, formats, 32);
    return std::vector<D3DFORMAT>(formats, formats + n);
}

// Affects objects created afterwards; existing ones keep the adapters they were built with.
void setNullAdapters(std::vector<NullAdapterConfig> adapters) {
    configuredAdapters() = std::move(adapters);
}

void resetNullAdapters() { configuredAdapters() = {NullAdapterConfig{}}; }

IDirect3D8* createNullDirect3D8() { return new NullDirect3D8(configuredAdapters()); }

IDirect3D8* createNullDirect3D8With(std::vector<NullAdapterConfig> adapters) {
    return new NullDirect3D8(std::move(adapters));
}

// Gives null when the device is not a NullDevice, and also for a null pointer.
NullDeviceControl* asNullDevice(IDirect3DDevice8* device) {
    return dynamic_cast<NullDevice*>(device);
}

// The shared handle keeps the diagnostics readable independently of the object's own lifetime. Any
// other implementation of IDirect3D8 gives an empty pointer.
std::shared_ptr<const NullDiagnostics> nullDiagnosticsOf(IDirect3D8* d3d) {
    auto* null = dynamic_cast<NullDirect3D8*>(d3d);
    return null ? null->diagnosticsHandle() : nullptr;
}

bool nullListed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Each object starts its own diagnostics record, so violations of separate Direct3D objects do not
// mix.
NullDirect3D8::NullDirect3D8(std::vector<NullAdapterConfig> adapters)
    : NullObject(std::make_shared<NullDiagnostics>()), adapters_(std::move(adapters)) {}

NullLiveObject NullDirect3D8::liveInfo() const {
    return {NullObjectKind::Direct3D, static_cast<const IDirect3D8*>(this), refs(),
            D3DPOOL_DEFAULT, false};
}

// The pointer refers into adapters_, so it is valid as long as this object exists and must not be
// deleted. An ordinal past the end gives null, which callers turn into an error or a count of
// zero.
const NullAdapterConfig* NullDirect3D8::adapter(UINT ordinal) const {
    return ordinal < adapters_.size() ? &adapters_[ordinal] : nullptr;
}

const NullDeviceTypeConfig* NullDirect3D8::deviceType(UINT ordinal, D3DDEVTYPE type) const {
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a) return nullptr;
    for (const auto& t : a->deviceTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// Indexes adapters_ without a check, so the ordinal must already be known to be valid, as
// GetDeviceCaps ensures. Fields not set here stay zero.
D3DCAPS8 NullDirect3D8::caps(UINT ordinal, const NullDeviceTypeConfig& type) const {
    const NullAdapterConfig& a = adapters_[ordinal];
    D3DCAPS8 caps{};
    caps.DeviceType = type.type;
    caps.AdapterOrdinal = ordinal;
    caps.Caps2 = type.caps2;
    caps.DevCaps = type.devCaps;
    caps.MaxTextureWidth = a.maxTextureWidth;
    caps.MaxTextureHeight = a.maxTextureHeight;
    caps.MaxActiveLights = D3D_MAX_ACTIVE_LIGHTS;
    caps.MaxSimultaneousTextures = 2;
    caps.MaxTextureBlendStages = D3D_MAX_TEXTURE_STAGES;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFF;
    caps.MaxStreams = 8;
    return caps;
}

UINT NullDirect3D8::GetAdapterCount() { return static_cast<UINT>(adapters_.size()); }

HRESULT NullDirect3D8::GetAdapterIdentifier(UINT ordinal, DWORD,
                                            D3DADAPTER_IDENTIFIER8* identifier) {
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a || !identifier) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER8{};
    std::snprintf(identifier->Driver, sizeof identifier->Driver, "null");
    std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                  a->description.c_str());
    return S_OK;
}

UINT NullDirect3D8::GetAdapterModeCount(UINT ordinal) {
    const NullAdapterConfig* a = adapter(ordinal);
    return a ? static_cast<UINT>(a->modes.size()) : 0;
}

HRESULT NullDirect3D8::EnumAdapterModes(UINT ordinal, UINT mode, D3DDISPLAYMODE* displayMode) {
    const NullAdapterConfig* a = adapter(ordinal);
    // The index runs over the modes of all formats together, from 0 to GetAdapterModeCount minus
    // one.
    if (!a || !displayMode || mode >= a->modes.size()) return D3DERR_INVALIDCALL;
    *displayMode = a->modes[mode];
    return S_OK;
}

HRESULT NullDirect3D8::GetAdapterDisplayMode(UINT ordinal, D3DDISPLAYMODE* displayMode) {
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a || !displayMode) return D3DERR_INVALIDCALL;
    *displayMode = a->desktopMode;
    return S_OK;
}

HRESULT NullDirect3D8::GetDeviceCaps(UINT ordinal, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (!adapter(ordinal) || !caps) return D3DERR_INVALIDCALL;
    // A bad ordinal or null pointer is an invalid call, but a device type missing from a valid
    // adapter is reported as not available.
    const NullDeviceTypeConfig* t = deviceType(ordinal, type);
    if (!t) return D3DERR_NOTAVAILABLE;
    *caps = this->caps(ordinal, *t);
    return S_OK;
}

HRESULT NullDirect3D8::CheckDeviceType(UINT ordinal, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                       D3DFORMAT backBufferFormat, BOOL windowed) {
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a) return D3DERR_INVALIDCALL;
    if (!deviceType(ordinal, type) || !nullListed(a->displayFormats, displayFormat))
        return D3DERR_NOTAVAILABLE;
    // A windowed device shares the desktop, so its display format must equal the desktop's; full
    // screen may use any listed display format.
    if (windowed && displayFormat != a->desktopMode.Format) return D3DERR_NOTAVAILABLE;
    // The back buffer may differ from the display format in one way, by adding alpha to X8R8G8B8.
    // A8R8G8B8 over R5G6B5 is thus refused.
    const bool sameOrAlpha = backBufferFormat == displayFormat ||
                             (displayFormat == D3DFMT_X8R8G8B8 &&
                              backBufferFormat == D3DFMT_A8R8G8B8);
    return sameOrAlpha ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT NullDirect3D8::CheckDeviceFormat(UINT ordinal, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         DWORD usage, D3DRESOURCETYPE, D3DFORMAT checkFormat) {
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a) return D3DERR_INVALIDCALL;
    if (!deviceType(ordinal, type) || !nullListed(a->displayFormats, adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Depth-stencil usage is tested first, so it wins if both usage bits are set. With neither bit
    // the texture list applies; the resource type plays no part.
    const std::vector<D3DFORMAT>& list = (usage & D3DUSAGE_DEPTHSTENCIL) ? a->depthFormats
                                         : (usage & D3DUSAGE_RENDERTARGET)
                                             ? a->renderTargetFormats
                                             : a->textureFormats;
    return nullListed(list, checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT NullDirect3D8::CheckDepthStencilMatch(UINT ordinal, D3DDEVTYPE type,
                                              D3DFORMAT adapterFormat,
                                              D3DFORMAT renderTargetFormat,
                                              D3DFORMAT depthStencilFormat) {
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a) return D3DERR_INVALIDCALL;
    if (!deviceType(ordinal, type) || !nullListed(a->displayFormats, adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Display formats count as targets too, so a back buffer format passes even when the render
    // target list leaves it out.
    const bool target = nullListed(a->renderTargetFormats, renderTargetFormat) ||
                        nullListed(a->displayFormats, renderTargetFormat);
    return target && nullListed(a->depthFormats, depthStencilFormat) ? S_OK
                                                                     : D3DERR_NOTAVAILABLE;
}

HRESULT NullDirect3D8::CreateDevice(UINT ordinal, D3DDEVTYPE type, HWND focusWindow,
                                    DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice8** device) {
    // The output is cleared before the other checks, so a failure after this point leaves the
    // caller with a null device.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    const NullAdapterConfig* a = adapter(ordinal);
    if (!a || !params || !d3d::checkBehaviorFlags(behaviorFlags).ok()) return D3DERR_INVALIDCALL;
    // Defaults are filled into a copy, so the caller's structure is unchanged if creation fails.
    // On success it is overwritten with the parameters the device reports.
    D3DPRESENT_PARAMETERS p = *params;
    d3d::fillPresentDefaults(p, a->desktopMode.Format, kWindowWidth, kWindowHeight);
    const d3d::Check check = d3d::checkPresentParameters(*this, ordinal, type, p);
    if (!check.ok()) return check.code;
    // A configured failure takes effect after the argument checks, so invalid arguments still
    // return their own error code.
    if (FAILED(a->createDeviceResult)) return a->createDeviceResult;
    auto* created = new NullDevice(this, ordinal, type, focusWindow, behaviorFlags, p, *a);
    *params = created->presentParameters();
    *device = created;
    return S_OK;
}
