// The framework's own failure codes. They travel as HRESULTs like any device failure;
// reportError knows a message for each of them and for two common platform codes.
#pragma once
#include "platform/wintypes.h"

namespace AppError {
constexpr HRESULT kDirect3DUnavailable = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT kNoUsableDevice = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT kNoWindowCapableDevice = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT kNoHardwareAcceleration = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT kHardwareLacksFeatures = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT kHardwareCannotWindow = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT kHardwareCannotWindowOnDesktop = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT kHardwareLacksFeaturesOnDesktop = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT kObjectsLeaked = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT kMediaMissing = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT kDeviceResetFailed = static_cast<HRESULT>(0x8200000Cu);
}  // namespace AppError

// The message reportError shows for `code`, or null when the code has none.
const char* appErrorMessage(HRESULT code);
