/*
 * Checks that the Win32 window, message box and cursor calls behave as a caller expects when SDL
 * windows stand behind them. The fixture gives each WindowGeometry test a fresh window with a
 * 320x240 client area, and results are read back through the Win32 getters or straight from SDL.
 * Messages pass through the fixture's recording procedure, so a test can set `inner` to answer
 * them itself. The driver test needs no window and does its work in a child process.
 */
#include <cstdlib>
#include <cstring>

#include "tests/win/win_fixture.h"

using WindowGeometry = WindowFixture;

TEST_F(WindowGeometry, OuterSizeFromAdjustWindowRectGivesTheRequestedClientArea) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    // The expected outer size comes from the same AdjustWindowRect call as in SetUp, so the test
    // holds whatever frame thickness is in use.
    RECT bounds{};
    ASSERT_TRUE(GetWindowRect(window, &bounds));
    RECT adjusted{0, 0, 320, 240};
    AdjustWindowRect(&adjusted, kWindowedStyle, FALSE);
    EXPECT_EQ(bounds.right - bounds.left, adjusted.right - adjusted.left);
    EXPECT_EQ(bounds.bottom - bounds.top, adjusted.bottom - adjusted.top);
    EXPECT_GT(adjusted.right - adjusted.left, 320) << "a thick frame and caption add to the outer size";
}

TEST_F(WindowGeometry, StyleReadsBackAndFullScreenStyleRoundTrips) {
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), kWindowedStyle);
    // The three flags make 0x90080000, and all of those bits are also in kWindowedStyle
    // (0x90CE0000). The switch therefore takes away just 0x00C60000, the caption, thick frame and
    // minimize box, and the outer width must shrink to the client's 320.
    constexpr DWORD kFullScreen = WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kFullScreen));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), kFullScreen);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 320) << "a popup window has no frame";
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kWindowedStyle));
    GetWindowRect(window, &bounds);
    EXPECT_GT(bounds.right - bounds.left, 320);
}

TEST_F(WindowGeometry, SetWindowPosRestoresSavedBounds) {
    RECT saved{};
    GetWindowRect(window, &saved);
    // Position and size are those of the outer rectangle, frame included, so GetWindowRect must
    // return the same four numbers.
    SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 500, 400, SWP_SHOWWINDOW);
    RECT moved{};
    GetWindowRect(window, &moved);
    EXPECT_EQ(moved.left, 10);
    EXPECT_EQ(moved.top, 20);
    EXPECT_EQ(moved.right - moved.left, 500);
    EXPECT_EQ(moved.bottom - moved.top, 400);

    SetWindowPos(window, HWND_NOTOPMOST, saved.left, saved.top, saved.right - saved.left,
                 saved.bottom - saved.top, SWP_SHOWWINDOW);
    // Giving back the outer bounds must also give back the 320x240 client area, which shows that
    // the frame is subtracted exactly once on the way.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
}

TEST_F(WindowGeometry, MinimumTrackingSizeIsAskedForAtCreation) {
    // The procedure is asked once at creation; the fixture's window got the default answer.
    inner = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_GETMINMAXINFO) {
            // The message's lParam points at the structure to fill in, so the answer is written in
            // place and the default procedure runs afterwards.
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = POINT{100, 100};
        }
        return DefWindowProcA(w, m, wp, lp);
    };
    // `inner` has to be set before this call because the question is asked during creation.
    // TearDown destroys just the fixture's own window, so the test destroys this one itself.
    HWND second = CreateWindowExA(0, "D3D Window", "second", kWindowedStyle, CW_USEDEFAULT, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(winSdlWindow(second), &w, &h);
    // Adjusting an empty rectangle leaves the frame alone. The tracking size covers the outer
    // window while SDL's minimum covers the client area, hence 100 less the frame on each axis.
    RECT f{0, 0, 0, 0};
    AdjustWindowRect(&f, kWindowedStyle, FALSE);
    EXPECT_EQ(w, 100 - (f.right - f.left));
    EXPECT_EQ(h, 100 - (f.bottom - f.top));
    DestroyWindow(second);
}

TEST_F(WindowGeometry, CallsOnDeadOrForeignHandlesFailQuietly) {
    // The address of a live object is a non-null value that is no window handle, so it tests the
    // lookup and not just a null check.
    HWND bogus = reinterpret_cast<HWND>(&received);
    RECT r{};
    EXPECT_FALSE(GetClientRect(bogus, &r));
    EXPECT_FALSE(GetWindowRect(nullptr, &r));
    EXPECT_EQ(SendMessageA(bogus, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(bogus));
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "x", kWindowedStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    // SetUp has already registered "D3D Window" in this process, so a second registration must
    // return 0.
    WNDCLASSA again{0, &recordingProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "D3D Window"};
    EXPECT_EQ(RegisterClassA(&again), 0) << "a class name registers once";
}

TEST_F(WindowGeometry, MessageBoxWithoutADisplayWritesCaptionAndTextToStandardError) {
    // The check comes before the capture of standard error starts, so a skipped test leaves no
    // capture open.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") != 0) GTEST_SKIP() << "a real display would show the box";
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Could not load required media.", "Korvid", MB_ICONERROR | MB_OK), 0)
        << "no box was shown";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Korvid: Could not load required media.\n");
}

TEST(VideoStart, WithoutAnyDisplayTheOffscreenDriverIsChosenAndSaidSo) {
    // In the threadsafe style the child runs the test binary anew, so the cleared environment and
    // the closed video subsystem do not reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            bool ok = winEnsureVideo();
            std::fprintf(stderr, "driver=%s\n", ok ? SDL_GetCurrentVideoDriver() : "none");
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^No display server found[^\n]*offscreen[^\n]*\ndriver=offscreen\n$");
}

// The pointer is visible while a shape is set and the show count is not negative. The count goes
// from 0 to -1 and back to 0 here, and the shape stays set meanwhile, so each condition is tested
// alone.
TEST_F(WindowGeometry, CursorHidesForNoShapeAndForANegativeShowCount) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    SetCursor(arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(SetCursor(nullptr), arrow) << "returns the previous cursor";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SetCursor(arrow);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // The class cursor comes back when the default procedure answers WM_SETCURSOR.
    SetCursor(nullptr);
    // HTCLIENT in the low word places the pointer over the client area, where the arrow from the
    // class registered in SetUp applies.
    DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(int(HTCLIENT), int(WM_MOUSEMOVE)));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}
