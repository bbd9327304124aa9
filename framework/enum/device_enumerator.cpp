/*
 * Fills the adapter, device and mode records by asking Direct3D what the machine offers and the
 * application what it accepts. For each adapter the modes and their distinct formats are collected
 * once; each device type then confirms the formats and copies the modes whose format passed.
 * Vertex processing and depth format are therefore decided per format and shared by its modes.
 * Finally the first device able to draw in a window becomes the current one, and without such a
 * device the enumeration fails.
 */
#include "framework/enum/device_enumerator.h"

#include <algorithm>

#include "framework/app/app_errors.h"

namespace {

bool isSmall(const D3DDISPLAYMODE& m) { return m.Width < 640 || m.Height < 400; }

// 16-bit formats carry the larger D3DFORMAT numbers, so they sort first.
bool modeBefore(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    // Order matters for the default mode: X1R5G5B5 (24) comes before R5G6B5 (23), and X8R8G8B8
    // (22) follows both.
    if (a.Format != b.Format) return a.Format > b.Format;
    if (a.Width != b.Width) return a.Width < b.Width;
    return a.Height < b.Height;
}

bool is32Bit(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

struct DepthCandidate {
    D3DFORMAT format;
    DWORD maxDepthBits;    // the setting's minimum must not exceed these
    DWORD maxStencilBits;
};
// Listed in order of preference, since chooseDepthFormat takes the first entry that passes.
constexpr DepthCandidate kDepthCandidates[] = {
    {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
    {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
};

}  // namespace

HRESULT DeviceEnumerator::enumerateDevices(IDirect3D8* d3d, const EnumSettings& settings,
                                           const ConfirmDeviceFn& confirmDevice) {
    d3d_ = d3d;
    settings_ = settings;
    // Only the address is kept, and it is cleared below because the callable need not outlive this
    // call.
    confirmDevice_ = &confirmDevice;
    adapterCount = 0;
    const UINT platformCount = d3d->GetAdapterCount();
    for (UINT i = 0; i < platformCount && adapterCount < kMaxAdapters; ++i) {
        // A rejected adapter does not advance the count, so the next one overwrites its slot and
        // the records stay dense.
        if (enumerateAdapter(i, adapters[adapterCount])) ++adapterCount;
    }
    confirmDevice_ = nullptr;
    if (adapterCount == 0) return AppError::kNoUsableDevice;

    for (DWORD a = 0; a < adapterCount; ++a) {
        for (DWORD d = 0; d < adapters[a].deviceCount; ++d) {
            // Adapters are searched in order and HAL comes before REF in each, so a reference
            // device is picked only if its adapter's HAL device cannot draw in a window and no
            // earlier adapter had a match.
            if (!adapters[a].devices[d].windowed) continue;
            adapters[a].currentDevice = d;
            currentAdapter = a;
            windowed = true;
            return S_OK;
        }
    }
    return AppError::kNoWindowCapableDevice;
}

bool DeviceEnumerator::enumerateAdapter(UINT ordinal, AdapterRecord& adapter) {
    adapter.ordinal = ordinal;
    adapter.identifier = {};
    adapter.deviceCount = 0;
    adapter.currentDevice = 0;
    d3d_->GetAdapterIdentifier(ordinal, 0, &adapter.identifier);
    // The set-up dialog reads the description as a C string, so it must end inside its array. If
    // the query above fails, the cleared identifier gives an empty text.
    adapter.identifier.Description[sizeof adapter.identifier.Description - 1] = '\0';
    // Without the desktop mode there is no windowed back-buffer format to offer.
    if (FAILED(d3d_->GetAdapterDisplayMode(ordinal, &adapter.desktopMode))) return false;

    ModeList list;
    collectModes(ordinal, adapter.desktopMode.Format, list);

    const D3DDEVTYPE types[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
    for (D3DDEVTYPE type : types) {
        if (adapter.deviceCount == kMaxDevicesPerAdapter) break;
        if (enumerateDevice(ordinal, type, list, adapter.devices[adapter.deviceCount]))
            ++adapter.deviceCount;
    }
    return adapter.deviceCount > 0;
}

void DeviceEnumerator::collectModes(UINT ordinal, D3DFORMAT desktopFormat,
                                    ModeList& list) const {
    list.modeCount = 0;
    // Slot 0 holds the desktop format even if no listed mode uses it; enumerateDevice relies on
    // that position to decide about windowed use.
    list.formats[0] = {desktopFormat, false, 0, D3DFMT_UNKNOWN};
    list.formatCount = 1;
    const UINT count = d3d_->GetAdapterModeCount(ordinal);
    for (UINT m = 0; m < count; ++m) {
        D3DDISPLAYMODE mode{};
        if (FAILED(d3d_->EnumAdapterModes(ordinal, m, &mode)) || isSmall(mode)) continue;
        auto begin = list.modes, end = list.modes + list.modeCount;
        // The refresh rate is left out of the comparison, so 640 x 480 at 60 and at 75 Hz become
        // one entry. Its rate is then cleared, as it would stand for only one of them.
        if (std::any_of(begin, end, [&](const D3DDISPLAYMODE& o) {
                return o.Width == mode.Width && o.Height == mode.Height &&
                       o.Format == mode.Format;
            }))
            continue;
        auto fbegin = list.formats, fend = list.formats + list.formatCount;
        bool knownFormat = std::any_of(fbegin, fend, [&](const FormatSlot& s) {
            return s.format == mode.Format;
        });
        // Full lists drop further entries: a mode whose format cannot be listed could
        // never be confirmed anyway.
        if (list.modeCount == kMaxCollectedModes) continue;
        if (!knownFormat && list.formatCount == kMaxCollectedFormats) continue;
        mode.RefreshRate = 0;
        list.modes[list.modeCount++] = mode;
        if (!knownFormat) list.formats[list.formatCount++] = {mode.Format, false, 0, D3DFMT_UNKNOWN};
    }
    std::stable_sort(list.modes, list.modes + list.modeCount, modeBefore);
}

bool DeviceEnumerator::enumerateDevice(UINT ordinal, D3DDEVTYPE type, ModeList& list,
                                       DeviceRecord& device) {
    device.type = type;
    device.caps = {};
    if (FAILED(d3d_->GetDeviceCaps(ordinal, type, &device.caps))) return false;
    device.name = type == D3DDEVTYPE_HAL ? "HAL" : "REF";
    device.modeCount = 0;
    device.currentMode = 0;
    device.canWindow = false;
    device.windowed = false;
    device.multiSampleType = D3DMULTISAMPLE_NONE;

    // The list is shared by the adapter's device types, so the verdicts in its slots hold only for
    // the device being examined.
    for (DWORD k = 0; k < list.formatCount; ++k) confirmFormat(ordinal, device, list.formats[k]);

    for (DWORD m = 0; m < list.modeCount && device.modeCount < kMaxModesPerDevice; ++m) {
        const D3DDISPLAYMODE& mode = list.modes[m];
        // The search cannot miss, because collectModes stores a mode only when its format is
        // listed too; slot may be used without a check.
        const FormatSlot* slot = std::find_if(
            list.formats, list.formats + list.formatCount,
            [&](const FormatSlot& s) { return s.format == mode.Format; });
        if (!slot->confirmed) continue;
        device.modes[device.modeCount++] = {mode.Width, mode.Height, mode.Format, slot->behavior,
                                            slot->depth};
    }

    // The first 32-bit 640 x 480 mode, else the last 640 x 480 one, else mode 0.
    for (DWORD m = 0; m < device.modeCount; ++m) {
        const ModeRecord& mode = device.modes[m];
        if (mode.width != 640 || mode.height != 480) continue;
        // Without a break the search goes on, so a later match replaces this one. Given 640 x 480
        // in X1R5G5B5, R5G6B5 and X8R8G8B8, the index moves through all three and stops at the
        // 32-bit mode.
        device.currentMode = m;
        if (is32Bit(mode.format)) break;
    }

    if (list.formats[0].confirmed && (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
        device.canWindow = true;
        device.windowed = true;
    }
    // A device without a usable full-screen mode is dropped even if it could draw in a window.
    return device.modeCount > 0;
}

void DeviceEnumerator::confirmFormat(UINT ordinal, DeviceRecord& device, FormatSlot& slot) {
    slot.confirmed = false;
    slot.behavior = 0;
    slot.depth = D3DFMT_UNKNOWN;
    if (FAILED(d3d_->CheckDeviceType(ordinal, device.type, slot.format, slot.format, FALSE)))
        return;

    // Ordered from most to least hardware work, and the first one the application accepts wins.
    // Pure, hardware, mixed and software processing fill the array exactly; a device without
    // hardware transform offers software alone.
    DWORD candidates[4];
    int count = 0;
    const DWORD devCaps = device.caps.DevCaps;
    if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if (devCaps & D3DDEVCAPS_PUREDEVICE)
            candidates[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        candidates[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        candidates[count++] = D3DCREATE_MIXED_VERTEXPROCESSING;
    }
    candidates[count++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    for (int c = 0; c < count && !slot.confirmed; ++c) {
        if (SUCCEEDED((*confirmDevice_)(&device.caps, candidates[c], slot.format))) {
            slot.behavior = candidates[c];
            slot.confirmed = true;
        }
    }
    // The application's consent is not enough: when a depth buffer is wanted and none fits, the
    // format is withdrawn, and its modes with it.
    if (slot.confirmed && settings_.useDepthBuffer &&
        !chooseDepthFormat(ordinal, device.type, slot.format, &slot.depth)) {
        slot.confirmed = false;
    }
}

bool DeviceEnumerator::chooseDepthFormat(UINT adapterOrdinal, D3DDEVTYPE type, D3DFORMAT format,
                                         D3DFORMAT* depthStencilFormat) const {
    for (const DepthCandidate& c : kDepthCandidates) {
        // With minimums of 16 depth bits and 1 stencil bit, D16 fails on stencil, D15S1 on depth
        // and D24X8 on stencil, so D24S8 is the first to be put to the device.
        if (settings_.minDepthBits > c.maxDepthBits || settings_.minStencilBits > c.maxStencilBits)
            continue;
        if (FAILED(d3d_->CheckDeviceFormat(adapterOrdinal, type, format, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_SURFACE, c.format)))
            continue;
        // A depth format the device supports may still not work with this render target format, so
        // the pair is checked as well.
        if (FAILED(d3d_->CheckDepthStencilMatch(adapterOrdinal, type, format, format, c.format)))
            continue;
        *depthStencilFormat = c.format;
        return true;
    }
    return false;
}
