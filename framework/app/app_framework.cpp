/*
 * Takes the application from start to end: create enumerates devices, lets the set-up dialog alter
 * the choice, opens the window and then the device, and cleanup undoes this in reverse. The
 * current records in enumeration_ are the shared state from which the window style, the present
 * parameters and the device are derived, so a changed choice takes effect only after
 * applyWindowStyle, fillPresentParameters and a reset. The overridable steps come in pairs:
 * initDeviceObjects and deleteDeviceObjects enclose the device's life, restoreDeviceObjects and
 * invalidateDeviceObjects enclose each stretch between resets.
 */
#include "framework/app/app_framework.h"

#include "framework/app/picture_fit.h"

#include "framework/app/app_errors.h"
#include "framework/timer/frame_timer.h"

namespace {

constexpr DWORD kWindowedStyle =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_SYSMENU;
constexpr const char* kWindowClass = "D3D Window";

}  // namespace

AppFramework* AppFramework::s_app = nullptr;

// Set here rather than in create, because CreateWindowExA already sends messages before it returns
// and windowProc needs the object for them.
AppFramework::AppFramework() { s_app = this; }

AppFramework::~AppFramework() {
    // Normally cleanup has released both; an object destroyed early must not leak them.
    safeRelease(device_);
    safeRelease(d3d_);
    // A later object may have taken the pointer over; its messages must keep reaching it.
    if (s_app == this) s_app = nullptr;
}

// Follows enumeration_.windowed, so callers set that flag first.
HRESULT AppFramework::applyWindowStyle() {
    const DWORD style = windowed() ? windowedStyle_ : kFullScreenStyle;
    SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(style));
    return S_OK;
}

HRESULT AppFramework::confirmDevice(D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }

// For failures once the Direct3D object exists. openDevice has already released its device by
// then, so only d3d_ is left to release.
HRESULT AppFramework::failCreate(HRESULT code) {
    safeRelease(d3d_);
    return reportError(code);
}

HRESULT AppFramework::create(HINSTANCE instance) {
    instance_ = instance;
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d_) return reportError(AppError::kDirect3DUnavailable);

    const EnumSettings settings{useDepthBuffer, minDepthBits, minStencilBits};
    HRESULT hr = enumeration_.enumerateDevices(
        d3d_, settings, [this](D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) {
            return confirmDevice(caps, behavior, format);
        });
    if (FAILED(hr)) return failCreate(hr);

    if (showSetupDialog) {
        enumeration_.chooseWindowSize = chooseWindowSize;
        const int result = setupDialogRunner ? setupDialogRunner(*this) : 2;
        if (result != 1) {
            // Nothing else will use it: the program ends at once.
            safeRelease(d3d_);
            return E_FAIL;
        }
        // The dialog stores its choice in the device record only, while windowed() reads the
        // enumeration's flag; the two must agree before the window and device are made.
        enumeration_.windowed = enumeration_.currentDeviceRecord().windowed;
        // A chosen mode sets the window's client size here; in full-screen use
        // fillPresentParameters takes the size from the mode itself.
        if (enumeration_.windowed && chooseWindowSize) {
            creationWidth = enumeration_.currentModeRecord().width;
            creationHeight = enumeration_.currentModeRecord().height;
        }
    }

    if (openWindow) {
        hr = createWindow(instance);
        if (FAILED(hr)) return failCreate(hr);
    }
    // Runs before the device exists, so an override cannot create device objects here.
    hr = oneTimeInit();
    if (FAILED(hr)) return failCreate(hr);
    hr = openDevice();
    if (FAILED(hr)) return failCreate(hr);

    timerCommand(TIMER_START);
    // Set last, so that the loop and the messages that test ready_ treat the application as paused
    // until every step has succeeded.
    ready_ = true;
    return S_OK;
}

HRESULT AppFramework::createWindow(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);

    // The wanted size is the client area's. AdjustWindowRect moves the edges outward, so left and
    // top turn negative and the outer size is a difference: edges of -8 and 308 give a width of
    // 316 for a client width of 300.
    RECT rect{0, 0, static_cast<LONG>(creationWidth), static_cast<LONG>(creationHeight)};
    AdjustWindowRect(&rect, kWindowedStyle, FALSE);
    window_ = CreateWindowExA(0, kWindowClass, windowTitle, kWindowedStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top,
                              nullptr, nullptr, instance, nullptr);
    // No window means no place to draw; the platform has already said why.
    if (!window_) return E_FAIL;
    // Read back because the system may adjust the requested style; applyWindowStyle puts this
    // value back after full-screen use.
    windowedStyle_ = static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE));
    GetWindowRect(window_, &windowBounds_);
    GetClientRect(window_, &clientRect_);
    return S_OK;
}

// Only describes the next device state; nothing changes until CreateDevice or Reset receives
// presentParams_.
void AppFramework::fillPresentParameters() {
    const AdapterRecord& adapter = enumeration_.currentAdapterRecord();
    const DeviceRecord& dev = enumeration_.currentDeviceRecord();
    const ModeRecord& mode = enumeration_.currentModeRecord();
    presentParams_ = {};
    presentParams_.Windowed = dev.windowed;
    presentParams_.BackBufferCount = 1;
    presentParams_.MultiSampleType = dev.multiSampleType;
    presentParams_.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams_.EnableAutoDepthStencil = useDepthBuffer;
    presentParams_.AutoDepthStencilFormat = mode.depthStencilFormat;
    presentParams_.hDeviceWindow = window_;
    boxed_ = false;
    if (dev.windowed) {
        const auto cw = static_cast<unsigned>(clientRect_.right - clientRect_.left);
        const auto ch = static_cast<unsigned>(clientRect_.bottom - clientRect_.top);
        // For an 800x600 client area and aspect 16:9 the box is 800x450 at y 75, so boxed_ becomes
        // true and presentBox_ spans 75 to 525 vertically.
        const PictureBox box = fitPicture(cw, ch, pictureAspectWidth, pictureAspectHeight);
        presentParams_.BackBufferWidth = box.width;
        presentParams_.BackBufferHeight = box.height;
        boxed_ = box.width != cw || box.height != ch;
        presentBox_ = RECT{LONG(box.x), LONG(box.y), LONG(box.x + box.width), LONG(box.y + box.height)};
        // Direct3D 8 requires a windowed back buffer to have the desktop's format; only
        // full-screen use may take the mode's own.
        presentParams_.BackBufferFormat = adapter.desktopMode.Format;
    } else {
        presentParams_.BackBufferWidth = mode.width;
        presentParams_.BackBufferHeight = mode.height;
        presentParams_.BackBufferFormat = mode.format;
    }
}

// Asks the device for the size it really made. On failure the previous size stays.
void AppFramework::readBackBufferSize() {
    IDirect3DSurface8* backBuffer = nullptr;
    if (FAILED(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer)
        return;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(backBuffer->GetDesc(&desc))) {
        backBufferWidth_ = desc.Width;
        backBufferHeight_ = desc.Height;
    }
    // GetBackBuffer added a reference; holding it would make the next Reset fail.
    backBuffer->Release();
}

HRESULT AppFramework::openDevice() {
    const AdapterRecord& adapter = enumeration_.currentAdapterRecord();
    const DeviceRecord& dev = enumeration_.currentDeviceRecord();
    const ModeRecord& mode = enumeration_.currentModeRecord();
    applyWindowStyle();
    fillPresentParameters();

    HRESULT hr = d3d_->CreateDevice(adapter.ordinal, dev.type, window_, mode.behavior,
                                    &presentParams_, &device_);
    if (FAILED(hr)) {
        device_ = nullptr;
        return hr;
    }
    if (dev.windowed) {
        SetWindowPos(window_, HWND_NOTOPMOST, windowBounds_.left, windowBounds_.top,
                     windowBounds_.right - windowBounds_.left,
                     windowBounds_.bottom - windowBounds_.top, SWP_SHOWWINDOW);
    }
    readBackBufferSize();

    hr = initDeviceObjects();
    if (SUCCEEDED(hr)) hr = restoreDeviceObjects();
    if (SUCCEEDED(hr)) {
        active_ = true;
        return S_OK;
    }
    // Also reached when initDeviceObjects itself failed, so both overrides must cope with objects
    // that were never created.
    invalidateDeviceObjects();
    deleteDeviceObjects();
    safeRelease(device_);
    return hr;
}

HRESULT AppFramework::resetDevice() {
    // Reset fails while resources in the default pool are still held, so the application lets go
    // of them first. If Reset then fails, device_ stays set and cleanup calls this step again;
    // overrides must allow being called twice in a row.
    HRESULT hr = invalidateDeviceObjects();
    if (FAILED(hr)) return hr;
    hr = device_->Reset(&presentParams_);
    if (FAILED(hr)) return hr;
    readBackBufferSize();
    return restoreDeviceObjects();
}

HRESULT AppFramework::toggleFullScreen() {
    DeviceRecord& dev = enumeration_.currentDeviceRecord();
    // Windowed use needs a device that can draw in a window; full screen needs a mode.
    if (!device_ || (!dev.windowed && !dev.canWindow) || dev.modeCount == 0) return S_OK;
    // Both flags change together: fillPresentParameters reads the record's, applyWindowStyle the
    // enumeration's.
    dev.windowed = !dev.windowed;
    enumeration_.windowed = dev.windowed;
    applyWindowStyle();
    fillPresentParameters();
    const HRESULT hr = resetDevice();
    if (SUCCEEDED(hr) && dev.windowed) {
        SetWindowPos(window_, HWND_NOTOPMOST, windowBounds_.left, windowBounds_.top,
                     windowBounds_.right - windowBounds_.left,
                     windowBounds_.bottom - windowBounds_.top, SWP_SHOWWINDOW);
    }
    return hr;
}

void AppFramework::pause(bool paused) {
    // Adding the largest DWORD wraps round and so subtracts one: 2 becomes 1. Each resume must
    // match an earlier pause. With two nested pauses the clock stops at the first and restarts
    // only when the second resume brings the count to 0.
    pauseCount_ += paused ? 1u : static_cast<DWORD>(-1);
    ready_ = pauseCount_ == 0;
    if (paused && pauseCount_ == 1) timerCommand(TIMER_STOP);
    if (pauseCount_ == 0) timerCommand(TIMER_START);
}

void AppFramework::close() {
    if (device_ || d3d_) cleanup();
}

void AppFramework::cleanup() {
    // Cleared before the steps run, so that a message handled meanwhile does not touch objects
    // being torn down.
    active_ = false;
    ready_ = false;
    if (device_) {
        invalidateDeviceObjects();
        deleteDeviceObjects();
        safeRelease(device_);
    }
    safeRelease(d3d_);
    finalCleanup();
}

LRESULT AppFramework::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!s_app) return DefWindowProcA(window, message, wParam, lParam);
    return s_app->msgProc(window, message, wParam, lParam);
}
