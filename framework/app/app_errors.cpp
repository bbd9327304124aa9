/*
 * Turns an error code into a message for the user and then asks the application window to close.
 * The table pairs codes with fixed texts, appErrorMessage searches it, and reportError shows the
 * result and hands the code back. A code without a text still closes the window, just without a
 * box.
 */
#include "framework/app/app_errors.h"


#include "framework/app/app_framework.h"
#include "platform/d3d/d3d8types.h"

namespace {

struct ErrorText {
    HRESULT code;
    const char* text;
};

// Holds the framework's own codes beside system and Direct3D ones, so one search serves them all.
// The line breaks are part of the box's layout; adjacent literals are joined without a separator,
// so each piece but the last must end in its own break.
constexpr ErrorText kErrorTexts[] = {
    {AppError::kDirect3DUnavailable,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
     "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
     "was compiled with header files that match\nthe installed DirectX DLLs."},
    {AppError::kNoUsableDevice, "Could not find any compatible Direct3D\ndevices."},
    {AppError::kNoWindowCapableDevice,
     "This sample cannot run in a desktop\nwindow with the current display settings.\n"
     "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
     "sample."},
    {AppError::kNoHardwareAcceleration,
     "No hardware-accelerated Direct3D devices\nwere found."},
    {AppError::kHardwareLacksFeatures,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator."},
    {AppError::kHardwareCannotWindow,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {AppError::kHardwareCannotWindowOnDesktop,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
     "desktop display settings.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {AppError::kHardwareLacksFeaturesOnDesktop,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator with the current desktop display\nsettings.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {AppError::kObjectsLeaked,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
     "cleaned up)."},
    {AppError::kMediaMissing, "Could not load required media."},
    {AppError::kDeviceResetFailed, "Could not reset the Direct3D device."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

}  // namespace

// The first matching entry wins, so a second entry for the same code would never be shown. The
// text is a literal that the caller must not free; null means the code is not listed, which
// reportError takes as a reason to skip the box.
const char* appErrorMessage(HRESULT code) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return nullptr;
}

HRESULT AppFramework::reportError(HRESULT code) {
    // MessageBoxA writes the text on standard error too, before the box opens.
    if (const char* text = appErrorMessage(code)) MessageBoxA(nullptr, text, windowTitle, MB_ICONERROR | MB_OK);
    // Comes after the box, which blocks until it is dismissed, so the message is read before the
    // window goes. The test covers errors raised while no window exists, which is also why the box
    // has no owner window to depend on.
    if (window_) SendMessageA(window_, WM_CLOSE, 0, 0);
    return code;
}
