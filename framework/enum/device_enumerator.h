// Lists adapters, device types and display modes, picks vertex processing and a depth format
// per mode, and chooses the adapter, device and mode the framework starts with.
#pragma once
#include <functional>

#include "framework/enum/device_records.h"
#include "platform/d3d/d3d8.h"

// The application's requirements, taken from the framework's settings.
struct EnumSettings {
    bool useDepthBuffer = false;
    DWORD minDepthBits = 16;
    DWORD minStencilBits = 0;
};

// The application's confirmDevice step: a success code accepts the combination.
using ConfirmDeviceFn = std::function<HRESULT(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format)>;

class DeviceEnumerator {
public:
    // S_OK, NoUsableDevice or NoWindowCapableDevice. On success the current adapter, its
    // current device and that device's current mode are chosen and `windowed` is true.
    HRESULT enumerateDevices(IDirect3D8* d3d, const EnumSettings& settings,
                             const ConfirmDeviceFn& confirmDevice);
    // The first depth/stencil format the settings allow and the device accepts for `format`.
    bool chooseDepthFormat(UINT adapterOrdinal, D3DDEVTYPE type, D3DFORMAT format,
                           D3DFORMAT* depthStencilFormat) const;

    AdapterRecord& currentAdapterRecord() { return adapters[currentAdapter]; }
    DeviceRecord& currentDeviceRecord() {
        AdapterRecord& a = currentAdapterRecord();
        return a.devices[a.currentDevice];
    }
    ModeRecord& currentModeRecord() {
        DeviceRecord& d = currentDeviceRecord();
        return d.modes[d.currentMode];
    }

    AdapterRecord adapters[kMaxAdapters];
    DWORD adapterCount = 0;
    DWORD currentAdapter = 0;
    bool windowed = false;
    // The set-up dialog's mode list also gives the window's size in windowed use.
    bool chooseWindowSize = false;

private:
    struct FormatSlot {
        D3DFORMAT format;
        bool confirmed;
        DWORD behavior;
        D3DFORMAT depth;
    };
    struct ModeList {
        D3DDISPLAYMODE modes[kMaxCollectedModes];
        DWORD modeCount = 0;
        FormatSlot formats[kMaxCollectedFormats];
        DWORD formatCount = 0;
    };

    bool enumerateAdapter(UINT ordinal, AdapterRecord& adapter);
    void collectModes(UINT ordinal, D3DFORMAT desktopFormat, ModeList& list) const;
    bool enumerateDevice(UINT ordinal, D3DDEVTYPE type, ModeList& list, DeviceRecord& device);
    void confirmFormat(UINT ordinal, DeviceRecord& device, FormatSlot& slot);

    IDirect3D8* d3d_ = nullptr;
    EnumSettings settings_;
    const ConfirmDeviceFn* confirmDevice_ = nullptr;
};
