// The framework with a real window (offscreen) over the null backend.
#include <gtest/gtest.h>

#include "framework/app/app_errors.h"
#include "tests/framework/manual_clock.h"
#include "tests/framework/null_adapters.h"
#include "tests/framework/recording_app.h"

namespace {

using Steps = std::vector<std::string>;

// Each test starts from the null Direct3D factory and the default adapters. Both are set through
// free functions and so outlive a single test: TearDown puts back the adapters, and SetUp installs
// the factory again, which matters after the failure cases that replace it.
class AppFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDirect3DFactory(createNullDirect3D8);
        resetNullAdapters();
    }
    void TearDown() override {
        resetNullAdapters();
    }
    // Handed to each application with use() before create, so that the test decides what time the
    // framework sees. As a fixture member it outlives the applications, which are locals of the
    // test bodies.
    ManualTimer timer;
};

TEST_F(AppFrameworkTest, RunDrawsUntilRenderFailsThenCleansUpAndReturnsZero) {
    RecordingApp app;
    timer.use(app);
    // Two frames are drawn in full. The third gets as far as frameMove and then ends the loop,
    // which is why the expected steps hold one more frameMove than render.
    app.framesLeft = 2;
    ASSERT_EQ(app.create(nullptr), S_OK);
    EXPECT_EQ(app.steps, (Steps{"oneTimeInit", "initDeviceObjects", "restoreDeviceObjects"}));
    EXPECT_TRUE(app.ready());
    EXPECT_TRUE(app.active());
    EXPECT_EQ(app.backBufferWidth(), 640u);
    EXPECT_EQ(app.backBufferHeight(), 480u);
    app.steps.clear();

    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.steps, (Steps{"frameMove", "render", "frameMove", "render", "frameMove",
                                "invalidateDeviceObjects", "deleteDeviceObjects",
                                "finalCleanup"}));
    // run has cleaned up by itself: device and window are gone without a call to close.
    EXPECT_EQ(app.device(), nullptr);
    EXPECT_EQ(app.window(), nullptr);
    EXPECT_FALSE(app.ready());
}

// Tests and tools start the framework without a window: the same steps, and close ends
// them once.
TEST_F(AppFrameworkTest, WithoutAWindowCreateRunsTheSameStepsAndCloseEndsThemOnce) {
    RecordingApp app;
    timer.use(app);
    // Has to be set before create, which decides there whether to open a window. With no window
    // there is no message loop to drive frames, so the test calls renderFrame itself.
    app.openWindow = false;
    ASSERT_EQ(app.create(nullptr), S_OK);
    EXPECT_EQ(app.window(), nullptr);
    EXPECT_NE(app.device(), nullptr);
    EXPECT_TRUE(app.ready());
    EXPECT_EQ(app.steps, (Steps{"oneTimeInit", "initDeviceObjects", "restoreDeviceObjects"}));
    app.steps.clear();
    EXPECT_EQ(app.renderFrame(), S_OK);
    EXPECT_EQ(app.steps, (Steps{"frameMove", "render"}));
    app.steps.clear();
    app.close();
    EXPECT_EQ(app.steps,
              (Steps{"invalidateDeviceObjects", "deleteDeviceObjects", "finalCleanup"}));
    EXPECT_EQ(app.device(), nullptr);
    app.steps.clear();
    // A second close finds nothing left to release and must not run the application's clean-up
    // steps again.
    app.close();
    EXPECT_TRUE(app.steps.empty());
}

// One sequence of keys and what it leaves behind. stepsBeforeClose holds only what the keys
// themselves cause; the test adds the three closing steps common to all cases and leaves frames
// out.
struct KeyCase {
    const char* name;
    std::vector<std::pair<UINT, WPARAM>> keys;  // key-down messages, Alt held for sys keys
    bool endsWindowed;
    Steps stepsBeforeClose;
};

// Alt+Enter is expected to give invalidate and restore but no delete or init, because the device
// is reset and not created anew. The closing steps then follow as in the other cases.
TEST_F(AppFrameworkTest, AcceleratorKeysCloseAndSwitchFullScreen) {
    const KeyCase cases[] = {
        {"Esc", {{WM_KEYDOWN, VK_ESCAPE}}, true, {}},
        {"Alt+F4", {{WM_SYSKEYDOWN, VK_F4}}, true, {}},
        {"F2 does nothing, then Esc", {{WM_KEYDOWN, VK_F2}, {WM_KEYDOWN, VK_ESCAPE}}, true, {}},
        {"Alt+Enter, then Esc",
         {{WM_SYSKEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_ESCAPE}},
         false,
         {"invalidateDeviceObjects", "restoreDeviceObjects"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApp app;
        timer.use(app);
        ASSERT_EQ(app.create(nullptr), S_OK);
        app.steps.clear();
        // The keys are posted before run starts, so they wait in the queue and run's own message
        // loop takes them in this order, through the accelerator handling that a direct msgProc
        // call would bypass.
        for (const auto& [message, key] : c.keys)
            PostMessageA(app.window(), message, key, message == WM_SYSKEYDOWN ? KF_ALTDOWN_BIT : 0);
        EXPECT_EQ(app.run(), 0);
        Steps steps;
        // Frames may be drawn between the messages, so they are filtered out and the comparison
        // does not depend on how many there were.
        for (const std::string& s : app.steps)
            if (s != "frameMove" && s != "render") steps.push_back(s);
        Steps expected = c.stepsBeforeClose;
        for (const char* s : {"invalidateDeviceObjects", "deleteDeviceObjects", "finalCleanup"})
            expected.push_back(s);
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(app.windowed(), c.endsWindowed);
    }
}

// The size asked for is that of the client area; the window's frame comes on top of it.
TEST_F(AppFrameworkTest, WindowHasTheClassStyleAndClientSizeAsked) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    RECT client{};
    GetClientRect(app.window(), &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    // GetWindowLongA returns a signed value, negative here because the top bit is set, hence the
    // cast before comparing with an unsigned constant.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.window(), GWL_STYLE)), 0x90CE0000u);
}

// A windowed Direct3D 8 device has to use the desktop's format for its back buffer, so the format
// comes from the adapter's current mode and not from a choice of the application.
TEST_F(AppFrameworkTest, WindowedDeviceGetsClientSizeDesktopFormatAndDepthBuffer) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    const D3DPRESENT_PARAMETERS& pp = app.presentParameters();
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(pp.BackBufferWidth, 640u);
    EXPECT_EQ(pp.BackBufferHeight, 480u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(pp.EnableAutoDepthStencil);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(pp.hDeviceWindow, app.window());
}

// One way for create to fail. failure is what the application returns from failingStep, expected
// what create returns; they differ where the fault lies in the adapters or the factory, and
// failure is then S_OK. message is a part of the text to look for, and steps leaves out the
// closing finalCleanup, which the test adds.
struct CreateFailure {
    const char* name;
    std::vector<NullAdapterConfig> adapters;
    bool noFactory;
    const char* failingStep;
    HRESULT failure;
    HRESULT expected;
    const char* message;  // null: nothing shown
    Steps steps;
};

// The cases follow the order of create. Without Direct3D or a suitable device no application step
// runs at all. A failing oneTimeInit or device creation is followed by finalCleanup alone. A
// failing initDeviceObjects or restoreDeviceObjects still gets both invalidateDeviceObjects and
// deleteDeviceObjects, so an application's clean-up must cope with objects that were never made.
TEST_F(AppFrameworkTest, CreateFailuresReportTheirMessageAndFail) {
    // An adapter whose one mode is 320 x 240 leaves the enumeration without a usable device.
    NullAdapterConfig tiny = plainAdapter({mode(320, 240, D3DFMT_X8R8G8B8)});
    NullAdapterConfig noWindow;
    // Takes away the capability to render in a window. The device still counts as usable
    // otherwise, so the error is a different one from that of the tiny adapter.
    noWindow.deviceTypes[0].caps2 = 0;
    NullAdapterConfig badCreate;
    badCreate.createDeviceResult = D3DERR_OUTOFVIDEOMEMORY;
    const CreateFailure cases[] = {
        {"no Direct3D", {NullAdapterConfig{}}, true, "", S_OK, AppError::kDirect3DUnavailable,
         "Could not initialize Direct3D. You may\nwant to check", {}},
        {"no usable device", {tiny}, false, "", S_OK, AppError::kNoUsableDevice,
         "Could not find any compatible Direct3D\ndevices.", {}},
        {"no window-capable device", {noWindow}, false, "", S_OK,
         AppError::kNoWindowCapableDevice, "This sample cannot run in a desktop\nwindow", {}},
        {"one-time init out of memory", {NullAdapterConfig{}}, false, "oneTimeInit",
         E_OUTOFMEMORY, E_OUTOFMEMORY, "Not enough memory.", {"oneTimeInit"}},
        {"device creation out of video memory", {badCreate}, false, "", S_OK,
         D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory.", {"oneTimeInit"}},
        {"media missing on restore", {NullAdapterConfig{}}, false, "restoreDeviceObjects",
         AppError::kMediaMissing, AppError::kMediaMissing, "Could not load required media.",
         {"oneTimeInit", "initDeviceObjects", "restoreDeviceObjects",
          "invalidateDeviceObjects", "deleteDeviceObjects"}},
        {"code outside the table", {NullAdapterConfig{}}, false, "initDeviceObjects",
         E_INVALIDARG, E_INVALIDARG, nullptr,
         {"oneTimeInit", "initDeviceObjects", "invalidateDeviceObjects",
          "deleteDeviceObjects"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adapters and factory are read during create, so they are set before it, and for each
        // case anew so that nothing carries over from the case before.
        setNullAdapters(c.adapters);
        setDirect3DFactory(c.noFactory ? nullptr : createNullDirect3D8);
        RecordingApp app;
        timer.use(app);
        app.failingStep = c.failingStep;
        app.failure = c.failure;
        testing::internal::CaptureStderr();
        const HRESULT hr = app.create(nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, c.expected);
        if (c.message) {
            // Exactly once: where no box can be shown, the box must not print it again.
            const size_t at = err.find(c.message);
            EXPECT_NE(at, std::string::npos) << err;
            // If the text was not found at all, at + 1 wraps to 0 and this search finds nothing
            // either, so only the check above fails.
            EXPECT_EQ(err.find(c.message, at + 1), std::string::npos) << err;
        } else {
            // A code without a text must leave the error output empty, not print a bare number.
            EXPECT_EQ(err, "");
        }
        // Once the window exists, the failure closes it through the normal clean-up.
        Steps expected = c.steps;
        if (!expected.empty()) expected.push_back("finalCleanup");
        EXPECT_EQ(app.steps, expected);
        EXPECT_EQ(app.device(), nullptr);
    }
}

// The runner takes the dialog's place and returns its result: 1 accepts, as in the tests below,
// and 2 cancels. Cancelling is the user's choice, so create fails silently, before any window or
// application step.
TEST_F(AppFrameworkTest, CancelledSetupDialogFailsWithoutMessage) {
    RecordingApp app;
    timer.use(app);
    app.setupDialogRunner = [](AppFramework&) { return 2; };
    app.showSetupDialog = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.create(nullptr), E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(app.steps.empty());
    EXPECT_EQ(app.window(), nullptr);
}

TEST_F(AppFrameworkTest, SetupDialogChoiceOfFullScreenReachesTheDevice) {
    RecordingApp app;
    timer.use(app);
    // The dialog hands over its choice by changing the current device record; create then builds
    // the presentation parameters from that record.
    app.setupDialogRunner = [](AppFramework& a) {
        DeviceRecord& d = a.enumeration().currentDeviceRecord();
        d.windowed = false;
        d.currentMode = d.modeCount - 1;
        return 1;
    };
    app.showSetupDialog = true;
    ASSERT_EQ(app.create(nullptr), S_OK);
    // The expected size and format are read from the chosen mode, so the test holds whatever mode
    // comes last in the adapter's list.
    const ModeRecord& m = app.enumeration().currentModeRecord();
    const D3DPRESENT_PARAMETERS& pp = app.presentParameters();
    EXPECT_FALSE(app.windowed());
    EXPECT_FALSE(pp.Windowed);
    EXPECT_EQ(pp.BackBufferWidth, m.width);
    EXPECT_EQ(pp.BackBufferHeight, m.height);
    EXPECT_EQ(pp.BackBufferFormat, m.format);
}

// Development mode may choose the window's size in the dialog (windowed, a mode from the
// list); a window of another shape than the picture's aspect gets a back buffer of that
// aspect, as large as fits.
TEST_F(AppFrameworkTest, WindowedSizeFromTheDialogAndThePictureKeepsItsAspect) {
    // The dialog picks the same mode both times; only chooseWindowSize decides whether a windowed
    // device follows it or keeps the creation size of 640 x 480.
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "the dialog's mode" : "without the choice, the creation size");
        RecordingApp app;
        timer.use(app);
        app.setupDialogRunner = [](AppFramework& a) {
            DeviceRecord& d = a.enumeration().currentDeviceRecord();
            d.windowed = true;
            d.currentMode = d.modeCount - 1;  // the largest, 1024 x 768
            return 1;
        };
        app.showSetupDialog = true;
        app.chooseWindowSize = choose;
        ASSERT_EQ(app.create(nullptr), S_OK);
        const ModeRecord& m = app.enumeration().currentModeRecord();
        // Were the chosen mode 640 wide, both runs would give the same width and the test would
        // prove nothing.
        ASSERT_NE(m.width, 640u);
        EXPECT_TRUE(app.presentParameters().Windowed);
        EXPECT_EQ(app.presentParameters().BackBufferWidth, choose ? m.width : 640u);
        EXPECT_EQ(app.presentParameters().BackBufferHeight, choose ? m.height : 480u);
    }
    RecordingApp wide;
    timer.use(wide);
    // The height is the limit here: 450 * 640 / 480 = 600 columns, which fit into the 800 and
    // leave 100 free on each side.
    wide.creationWidth = 800;
    wide.creationHeight = 450;
    wide.pictureAspectWidth = 640;
    wide.pictureAspectHeight = 480;
    ASSERT_EQ(wide.create(nullptr), S_OK);
    EXPECT_EQ(wide.presentParameters().BackBufferWidth, 600u);  // 600 x 450 in the middle
    EXPECT_EQ(wide.presentParameters().BackBufferHeight, 450u);
}

// Losing the device is not an error to the caller: renderFrame keeps returning S_OK, and the
// application sees neither frameMove nor render until the device is back.
TEST_F(AppFrameworkTest, LostDeviceWaitsThenResetsAroundInvalidateAndRestore) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    app.steps.clear();
    // For two frames the device stays lost and cannot be reset; the third frame finds it ready for
    // the reset.
    app.null()->loseDevice(2);
    EXPECT_EQ(app.renderFrame(), S_OK);
    EXPECT_EQ(app.renderFrame(), S_OK);
    EXPECT_TRUE(app.steps.empty());
    EXPECT_EQ(app.null()->counters().presents, 0u);

    EXPECT_EQ(app.renderFrame(), S_OK);  // now it can be reset
    EXPECT_EQ(app.steps, (Steps{"invalidateDeviceObjects", "restoreDeviceObjects"}));
    EXPECT_EQ(app.null()->counters().resets, 1u);
    app.steps.clear();
    // The frame that reset the device drew nothing, so drawing and presenting begin again only
    // with this one.
    EXPECT_EQ(app.renderFrame(), S_OK);
    EXPECT_EQ(app.steps, (Steps{"frameMove", "render"}));
    EXPECT_EQ(app.null()->counters().presents, 1u);
}

TEST_F(AppFrameworkTest, FailedResetEndsTheFrameWithItsCode) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    // With 0 there is no waiting: the very next frame tries the reset. Its failure is returned
    // unchanged, unlike the plain loss of the device, which renderFrame reports as S_OK.
    app.null()->loseDevice(0);
    app.null()->failNext("Reset", D3DERR_INVALIDCALL);
    EXPECT_EQ(app.renderFrame(), D3DERR_INVALIDCALL);
}

TEST_F(AppFrameworkTest, StoppedTimerSkipsFramesAndPausedWindowRepaintsByPresenting) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    app.steps.clear();
    app.pause(true);
    EXPECT_EQ(app.renderFrame(), S_OK);
    EXPECT_TRUE(app.steps.empty());
    // While paused no frame is drawn, so a repaint presents the back buffer as it stands, without
    // calling the application's frameMove or render.
    app.msgProc(app.window(), WM_PAINT, 0, 0);
    EXPECT_EQ(app.null()->counters().presents, 1u);
    app.pause(false);
    app.msgProc(app.window(), WM_PAINT, 0, 0);  // ready again: the loop presents
    EXPECT_EQ(app.null()->counters().presents, 1u);
}

TEST_F(AppFrameworkTest, StatisticsShowRateSizeDepthAndDepthFormatOncePerSecond) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    // From here on the clock stands still between the test's own changes, so the frame rates come
    // out exactly. Times are in milliseconds.
    timer.clock.step = 0;
    timer.clock.now = 2000;
    // The first drawn frame updates at once (the last update was at time 0): 1 frame in 2 s.
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_STREQ(app.frameStats(), "0.50 fps (640x480x32) (D16)");

    // Frames 10 ms apart: the text changes only once more than a second has passed.
    for (int i = 1; i <= 100; ++i) {
        timer.clock.now += 10;
        ASSERT_EQ(app.renderFrame(), S_OK);
    }
    // The hundredth frame is at 2000 + 100 * 10 = 3000, exactly one second after the last update,
    // which is not yet more than a second.
    EXPECT_STREQ(app.frameStats(), "0.50 fps (640x480x32) (D16)");
    timer.clock.now += 10;
    ASSERT_EQ(app.renderFrame(), S_OK);
    // At 3010 the text is renewed: 101 frames since the last update in 1.01 s are 100.00 fps. The
    // frame that triggers the update is counted in.
    EXPECT_STREQ(app.frameStats(), "100.00 fps (640x480x32) (D16)");
}

TEST_F(AppFrameworkTest, StatisticsWithoutDepthBufferHaveNoSuffix) {
    RecordingApp app;
    timer.use(app);
    app.useDepthBuffer = false;
    ASSERT_EQ(app.create(nullptr), S_OK);
    timer.clock.step = 0;
    // One frame in 4 s gives 0.25 fps.
    timer.clock.now = 4000;
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_STREQ(app.frameStats(), "0.25 fps (640x480x32)");
}

// The messages go straight to msgProc, so each effect can be checked as soon as the call returns.
// All blocks share one application, and closing has to come last because it destroys the window
// that w refers to.
TEST_F(AppFrameworkTest, MessageTable) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    HWND w = app.window();

    app.msgProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(app.active());
    app.msgProc(w, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_TRUE(app.active());

    // Zeroed first, so that the 100 x 100 minimum can only come from the handler.
    MINMAXINFO info{};
    app.msgProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);

    // The result 1 (TRUE) to the query lets the system go to sleep.
    EXPECT_EQ(app.msgProc(w, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), 1);
    EXPECT_EQ(app.msgProc(w, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), 1);

    // Windows runs its own message loop while the user drags the frame, so the timer is stopped
    // for that time. The two messages must balance, since pauses nest.
    app.msgProc(w, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(app.timer().stopped());
    app.msgProc(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(app.timer().stopped());

    // Forgets the earlier calls, so that a SetCursorPosition found below stems from this mouse
    // move; findCall gives an index, negative if there is none.
    app.null()->clearCalls();
    app.msgProc(w, WM_MOUSEMOVE, 0, 0);
    EXPECT_GE(app.null()->findCall("SetCursorPosition"), 0);

    app.steps.clear();
    EXPECT_EQ(app.msgProc(w, WM_COMMAND, kCommandClose, 0), 0);
    EXPECT_EQ(app.steps,
              (Steps{"invalidateDeviceObjects", "deleteDeviceObjects", "finalCleanup"}));
    EXPECT_EQ(app.window(), nullptr);
}

TEST_F(AppFrameworkTest, AltEnterSwitchesFullScreenThroughResetAndBack) {
    RecordingApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    HWND w = app.window();
    app.steps.clear();
    EXPECT_EQ(app.msgProc(w, WM_COMMAND, kCommandToggleFullscreen, 0), 0);
    EXPECT_FALSE(app.windowed());
    EXPECT_FALSE(app.presentParameters().Windowed);
    // Each switch takes one reset of the same device, so objects that survive a reset are kept and
    // only the invalidate and restore steps run.
    EXPECT_EQ(app.null()->counters().resets, 1u);
    EXPECT_EQ(app.steps, (Steps{"invalidateDeviceObjects", "restoreDeviceObjects"}));
    const ModeRecord& m = app.enumeration().currentModeRecord();
    EXPECT_EQ(app.backBufferWidth(), m.width);

    // Full-screen only behaviour.
    EXPECT_EQ(app.msgProc(w, WM_NCHITTEST, 0, 0), HTCLIENT);
    // The result 1 means that the message has been dealt with here: a full-screen window must not
    // be moved, nor its menu opened by a key.
    EXPECT_EQ(app.msgProc(w, WM_SYSCOMMAND, SC_MOVE, 0), 1);
    EXPECT_EQ(app.msgProc(w, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
    EXPECT_EQ(app.msgProc(w, WM_SETCURSOR, 0, 0), 1);

    app.msgProc(w, WM_COMMAND, kCommandToggleFullscreen, 0);
    EXPECT_TRUE(app.windowed());
    EXPECT_TRUE(app.presentParameters().Windowed);
    // Back in a window the size is the 640 from before the switch, not the width of the
    // full-screen mode.
    EXPECT_EQ(app.backBufferWidth(), 640u);
    EXPECT_EQ(app.null()->counters().resets, 2u);
    // In a window the same command is no longer held back, so its result is not the 1 of full
    // screen.
    EXPECT_NE(app.msgProc(w, WM_SYSCOMMAND, SC_MOVE, 0), 1);
}

}  // namespace
