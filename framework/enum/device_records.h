// What the enumeration learns about the machine: adapters, the device types each offers and
// the display modes each device can use with the application's requirements. Filled once
// before the window exists; the set-up dialog only moves the current indices.
#pragma once
#include "platform/d3d/d3d8types.h"

constexpr DWORD kMaxAdapters = 10;
constexpr DWORD kMaxDevicesPerAdapter = 5;
constexpr DWORD kMaxModesPerDevice = 150;
// Working lists of one adapter while its modes are collected.
constexpr DWORD kMaxCollectedModes = 100;
constexpr DWORD kMaxCollectedFormats = 20;

struct ModeRecord {
    DWORD width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD behavior = 0;                             // D3DCREATE_ vertex processing flags
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;  // unknown when no depth buffer is used
};

struct DeviceRecord {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS8 caps{};
    const char* name = "";  // "HAL" or "REF"
    bool canWindow = false;
    DWORD modeCount = 0;
    ModeRecord modes[kMaxModesPerDevice];
    DWORD currentMode = 0;
    bool windowed = false;
    D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
};

struct AdapterRecord {
    // The platform's own ordinal: records are dense while adapters without a usable device
    // are skipped, so the record index cannot stand in for it.
    UINT ordinal = 0;
    D3DADAPTER_IDENTIFIER8 identifier{};
    D3DDISPLAYMODE desktopMode{};
    DWORD deviceCount = 0;
    DeviceRecord devices[kMaxDevicesPerAdapter];
    DWORD currentDevice = 0;
};
