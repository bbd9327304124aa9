// The base of the one application object: window, Direct3D object and device, the records of
// the enumeration, the message and render loop, nestable pausing, recovery from a lost
// device, frame statistics and fatal-error reporting. The application derives from it, sets
// its settings in its constructor and overrides the steps; the framework calls them in a
// fixed order and never lets the application create or reset the device itself.
#pragma once
#include "framework/enum/device_enumerator.h"
#include "framework/timer/frame_timer.h"
#include "platform/d3d/d3d8.h"
#include "platform/win/win.h"

class AppFramework;

// Shows the set-up dialog modally over the application's records and returns the value it
// ended with: 1 for "run demo", 2 for "run away". Installed by the program (the dialog is
// drawn by a separate library), so the framework itself needs no drawing toolkit.
using SetupDialogRunner = int (*)(AppFramework& app);

class AppFramework {
public:
    AppFramework();
    virtual ~AppFramework();
    AppFramework(const AppFramework&) = delete;
    AppFramework& operator=(const AppFramework&) = delete;

    // The application's steps, in the order of the framework's table.
    virtual HRESULT applyWindowStyle();
    virtual HRESULT confirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format);
    virtual HRESULT oneTimeInit() { return S_OK; }
    virtual HRESULT initDeviceObjects() { return S_OK; }
    virtual HRESULT restoreDeviceObjects() { return S_OK; }
    virtual HRESULT frameMove() { return S_OK; }
    virtual HRESULT render() { return S_OK; }
    virtual HRESULT invalidateDeviceObjects() { return S_OK; }
    virtual HRESULT deleteDeviceObjects() { return S_OK; }
    virtual HRESULT finalCleanup() { return S_OK; }
    virtual HRESULT create(HINSTANCE instance);
    virtual int run();
    virtual LRESULT msgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void pause(bool paused);

    // Settings, set before create.
    const char* windowTitle = "Talvor Application";
    DWORD creationWidth = 300;
    DWORD creationHeight = 300;
    bool useDepthBuffer = false;
    DWORD minDepthBits = 16;
    DWORD minStencilBits = 0;
    bool showSetupDialog = false;
    // What shows the set-up dialog (the program installs it); none: the dialog ends with
    // "run away".
    SetupDialogRunner setupDialogRunner = nullptr;
    // Without a window (tests, benchmarks and tools on the null device) create runs every
    // other step; the device then draws to no window.
    bool openWindow = true;
    // Whether renderFrame presents the back buffer to the window; a tool that only reads the
    // back buffer back saves the copy.
    bool presentFrames = true;
    // In windowed use the picture keeps this aspect (width:height) in a window of another
    // shape: a back buffer of that aspect, as large as fits, presented in the middle with
    // black bars. 0: the back buffer is the window's client area.
    DWORD pictureAspectWidth = 0;
    DWORD pictureAspectHeight = 0;
    // The set-up dialog lets the user choose the window's size from the mode list also for
    // windowed use.
    bool chooseWindowSize = false;

    // Read by the application (overlay, tools) and by the set-up dialog.
    DeviceEnumerator& enumeration() { return enumeration_; }
    IDirect3DDevice8* device() const { return device_; }
    HWND window() const { return window_; }
    float appTime() const { return appTime_; }
    float frameRate() const { return frameRate_; }
    const char* frameStats() const { return frameStats_; }
    bool active() const { return active_; }
    bool ready() const { return ready_; }
    bool windowed() const { return enumeration_.windowed; }
    DWORD backBufferWidth() const { return backBufferWidth_; }
    DWORD backBufferHeight() const { return backBufferHeight_; }
    DWORD pauseCount() const { return pauseCount_; }
    // The application's clock (its source may be replaced before the frames, so that tests
    // and the frame capture tool drive time themselves), and one command of it.
    FrameTimer& timer() { return timer_; }
    const FrameTimer& timer() const { return timer_; }
    float timerCommand(TimerCommand c) { return timer_.command(c); }
    // Presents the back buffer into the window (in its box when the picture keeps its aspect).
    void presentFrame();
    // In windowed use, presentFrame puts the back buffer into `box` of the window's client
    // area instead (a window grown around the picture); null goes back to the usual box.
    void setPictureBox(const RECT* box);
    const D3DPRESENT_PARAMETERS& presentParameters() const { return presentParams_; }

    // One frame of the loop: device-state check, timer sampling, the application's frameMove
    // and render, statistics, present. Public so that offline tools can drive frames.
    HRESULT renderFrame();
    // Sends a reported failure's message to the user; returns the code.
    HRESULT reportError(HRESULT code);
    // The closing steps WM_CLOSE runs (device objects invalidated and deleted, device and
    // Direct3D object released, final clean-up), for an application without a window and
    // for destructors; does nothing once they have run.
    void close();

    // The one application object of the process (the window procedure's way in).
    static AppFramework* instance() { return s_app; }

protected:
    HRESULT openDevice();
    HRESULT resetDevice();
    void cleanup();
    // Starts the frame statistics over as if the frames so far came at `framesPerSecond`
    // (tools that step the clock: their pictures show the rate of their step).
    void restartStatistics(float framesPerSecond);
    // Alt+Enter: switches between windowed and full-screen use through the reset path.
    HRESULT toggleFullScreen();

    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    HWND window_ = nullptr;
    HINSTANCE instance_ = nullptr;
    D3DPRESENT_PARAMETERS presentParams_{};
    bool active_ = false;
    bool ready_ = false;

private:
    HRESULT createWindow(HINSTANCE instance);
    void fillPresentParameters();
    void readBackBufferSize();
    void updateStatistics();
    void formatStatistics();
    HRESULT failCreate(HRESULT code);
#ifdef __EMSCRIPTEN__
    static void browserFrame(void* app);
    HACCEL accelerators_ = nullptr;
#endif

    static AppFramework* s_app;

    DeviceEnumerator enumeration_;
    FrameTimer timer_;
    DWORD windowedStyle_ = 0;
    RECT presentBox_{};  // where the back buffer goes in the window
    bool boxed_ = false;  // whether that is less than the whole client area
    RECT pictureBox_{};
    bool pictureBoxSet_ = false;
    RECT windowBounds_{};
    RECT clientRect_{};
    DWORD backBufferWidth_ = 0;
    DWORD backBufferHeight_ = 0;
    float appTime_ = 0.0f;
    float frameRate_ = 0.0f;
    char frameStats_[40] = {};
    DWORD pauseCount_ = 0;
    DWORD statFrames_ = 0;
    float statLastTime_ = 0.0f;
};
