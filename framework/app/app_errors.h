// The framework's own failure codes. They travel as HRESULTs like any device failure;
// reportError knows a message for each of them and for two common platform codes.
#pragma once
#include "platform/wintypes.h"

namespace AppError {
constexpr HRESULT Direct3DUnavailable = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT NoUsableDevice = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT NoWindowCapableDevice = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT NoHardwareAcceleration = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT HardwareLacksFeatures = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT HardwareCannotWindow = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT HardwareCannotWindowOnDesktop = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT HardwareLacksFeaturesOnDesktop = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT ObjectsLeaked = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT MediaMissing = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT DeviceResetFailed = static_cast<HRESULT>(0x8200000Cu);
}  // namespace AppError

// The message reportError shows for `code`, or null when the code has none.
const char* appErrorMessage(HRESULT code);
