// The message and render loop, one frame, and the messages the framework handles itself.
#include <cstdio>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

#include "platform/web/page.h"
#endif

#include "framework/app/app_errors.h"
#include "framework/app/app_framework.h"
#include "framework/timer/frame_timer.h"

namespace {

// Each name brings its own leading space, so formatStatistics can append the result directly, and
// an unlisted format adds nothing.
const char* depthSuffix(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16: return " (D16)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D32: return " (D32)";
    default: return "";
    }
}

}  // namespace

#ifdef __EMSCRIPTEN__
// In the browser the loop is the page's: once an animation frame, the messages that came
// since the last one, then one frame. WM_QUIT ends the program, and the page says so.
void AppFramework::browserFrame(void* app) {
    AppFramework& self = *static_cast<AppFramework*>(app);
    MSG msg{};
    // The whole queue is emptied before the frame, so input that arrived since the last one is
    // seen by it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            emscripten_cancel_main_loop();
            web::showEnded(static_cast<int>(msg.wParam));
            std::exit(static_cast<int>(msg.wParam));
        }
        if (!TranslateAcceleratorA(self.window_, self.accelerators_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A failed frame only asks for closing here: WM_CLOSE posts WM_QUIT, which the loop above
    // picks up on the next animation frame.
    if (self.active_ && self.ready_ && self.device_ && FAILED(self.renderFrame()))
        SendMessageA(self.window_, WM_CLOSE, 0, 0);
}
#endif

int AppFramework::run() {
#ifdef __EMSCRIPTEN__
    accelerators_ = LoadAcceleratorsA(instance_, MAKEINTRESOURCEA(kAcceleratorTableId));
    emscripten_set_main_loop_arg(&AppFramework::browserFrame, this, 0, 1);  // returns never
#endif
    HACCEL accelerators = LoadAcceleratorsA(instance_, MAKEINTRESOURCEA(kAcceleratorTableId));
    MSG msg{};
    // Looks without removing, so the first message is still there for the loop. With an empty
    // queue msg stays zeroed, which is not WM_QUIT.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (msg.message != WM_QUIT) {
        bool gotMessage;
        // An active application polls, leaving idle time for frames; an inactive one sleeps in
        // GetMessageA until something arrives, using no processor time.
        if (active_) {
            gotMessage = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0;
        } else {
            // 0 is WM_QUIT and -1 an error: either way nothing is left to wait for.
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == -1) break;
            gotMessage = true;
        }
        if (gotMessage) {
            if (msg.message == WM_QUIT) break;
            if (!TranslateAcceleratorA(window_, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (active_ && ready_ && device_) {
            // SendMessageA returns only after msgProc has cleaned up, so device_ is null before
            // the next pass and no further frame is tried; the posted WM_QUIT then ends the loop.
            if (FAILED(renderFrame())) SendMessageA(window_, WM_CLOSE, 0, 0);
        }
    }
    return static_cast<int>(msg.wParam);
}

void AppFramework::presentFrame() {
    if (!device_) return;
    // Order of precedence: full-screen use has no box, then a box set by setPictureBox, then the
    // aspect box. Null presents to the whole client area.
    const RECT* box = !windowed() ? nullptr : pictureBoxSet_ ? &pictureBox_ : boxed_ ? &presentBox_ : nullptr;
    device_->Present(nullptr, box, nullptr, nullptr);
}

// The rectangle is copied, so the caller's need not outlive the call.
void AppFramework::setPictureBox(const RECT* box) {
    pictureBoxSet_ = box != nullptr;
    if (box) pictureBox_ = *box;
}

HRESULT AppFramework::renderFrame() {
    HRESULT hr = device_->TestCooperativeLevel();
    if (FAILED(hr)) {
        // A lost device cannot be reset yet. Success keeps the loop running, and the next frame
        // asks again.
        if (hr == D3DERR_DEVICELOST) return S_OK;
        if (hr != D3DERR_DEVICENOTRESET) return hr;
        // The desktop's format may have changed while the device was lost, and a windowed back
        // buffer has to match it or Reset fails.
        if (windowed()) {
            AdapterRecord& adapter = enumeration_.currentAdapterRecord();
            d3d_->GetAdapterDisplayMode(adapter.ordinal, &adapter.desktopMode);
            presentParams_.BackBufferFormat = adapter.desktopMode.Format;
        }
        // This call draws nothing even when the reset succeeds; the next one does.
        return resetDevice();
    }

    const float time = timerCommand(TIMER_APPTIME);
    const float elapsed = timerCommand(TIMER_ELAPSEDTIME);
    if (elapsed == 0.0f) return S_OK;  // the clock is stopped
    appTime_ = time;
    hr = frameMove();
    if (FAILED(hr)) return hr;
    hr = render();
    if (FAILED(hr)) return hr;

    updateStatistics();
    if (presentFrames) presentFrame();
    return S_OK;
}

// Averages over spans just longer than a second: 61 frames in 1.02 seconds give 59.80. Between
// updates the text and the rate stay as they were.
void AppFramework::updateStatistics() {
    const float now = timerCommand(TIMER_ABSOLUTETIME);
    ++statFrames_;
    if (now - statLastTime_ <= 1.0f) return;
    frameRate_ = static_cast<float>(statFrames_) / (now - statLastTime_);
    statFrames_ = 0;
    statLastTime_ = now;
    formatStatistics();
}

void AppFramework::restartStatistics(float framesPerSecond) {
    frameRate_ = framesPerSecond;
    statFrames_ = 0;
    // The next span begins now, so the given rate stands for at least a second of the timer's
    // absolute time.
    statLastTime_ = timerCommand(TIMER_ABSOLUTETIME);
    formatStatistics();
}

void AppFramework::formatStatistics() {
    const AdapterRecord& adapter = enumeration_.currentAdapterRecord();
    D3DDISPLAYMODE mode{};
    d3d_->GetAdapterDisplayMode(adapter.ordinal, &mode);
    const int bits = mode.Format == D3DFMT_X8R8G8B8 ? 32 : 16;
    const char* suffix = useDepthBuffer ? depthSuffix(enumeration_.currentModeRecord().depthStencilFormat) : "";
    // snprintf cuts the text to the buffer's 40 characters including the terminator; "60.00 fps
    // (1920x1080x32) (D24X4S4)" takes 34 and fits.
    std::snprintf(frameStats_, sizeof frameStats_, "%.02f fps (%dx%dx%d)%s", frameRate_,
                  static_cast<int>(backBufferWidth_), static_cast<int>(backBufferHeight_), bits,
                  suffix);
}

// A case that breaks still gets the platform's default handling below; one that returns replaces
// it.
LRESULT AppFramework::msgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // Decides whether run polls or sleeps.
        active_ = !(wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE);
        break;
    case WM_PAINT:
        // While paused no frame refreshes the window, so an uncovered part is filled from the back
        // buffer again.
        if (device_ && !ready_ && windowed()) presentFrame();
        break;
    case WM_CLOSE:
        // The device goes before the window it draws into.
        cleanup();
        DestroyWindow(window);
        if (window == window_) window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        if (active_ && ready_ && !windowed()) {
            // Hides the pointer; returning 1 keeps the default handling from setting the class
            // cursor again.
            SetCursor(nullptr);
            return 1;
        }
        break;
    case WM_GETMINMAXINFO:
        if (lParam) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 100};
        break;
    case WM_NCHITTEST:
        // The whole screen counts as client area, so no edge or caption can be grabbed.
        if (!windowed()) return HTCLIENT;
        break;
    case WM_COMMAND:
        // The toggle runs inside the condition: if it fails, the application closes as for the
        // close command; if it succeeds, the test after this block reports the command handled.
        if (LOWORD(wParam) == kCommandClose ||
            (LOWORD(wParam) == kCommandToggleFullscreen && FAILED(toggleFullScreen()))) {
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        if (LOWORD(wParam) == kCommandToggleFullscreen) return 0;
        break;
    case WM_SYSCOMMAND:
        if (!windowed() && (wParam == SC_MOVE || wParam == SC_SIZE || wParam == SC_MAXIMIZE ||
                            wParam == SC_KEYMENU || wParam == SC_MONITORPOWER))
            return 1;
        break;
    case WM_MOUSEMOVE:
        if (active_ && ready_ && device_) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(window_, &p);
            device_->SetCursorPosition(static_cast<UINT>(p.x), static_cast<UINT>(p.y), 0);
        }
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return 1;
        break;
    case WM_ENTERSIZEMOVE:
        // Dragging runs the system's own message loop, during which run draws no frames. With the
        // clock stopped that time does not reach frameMove as one large step. The pause count is
        // left alone.
        timerCommand(TIMER_STOP);
        break;
    case WM_EXITSIZEMOVE:
        timerCommand(TIMER_START);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
