#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win_sdl.h"

// One window of class "D3D Window" whose procedure records what it is sent; the queue is
// drained of the creation-time events before each test.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowFixture : public ::testing::Test {
protected:
    static inline std::vector<Received> received;
    static inline LRESULT (*inner)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    static constexpr DWORD kWindowedStyle = 0x90CE0000;
    HWND window = nullptr;

    static LRESULT recordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        received.push_back({m, wp, lp});
        return inner ? inner(w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
    }

    void SetUp() override {
        static bool registered = [] {
            WNDCLASSA cls{0, &recordingProc, 0, 0, nullptr, nullptr, LoadCursorA(nullptr, IDC_ARROW),
                          static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr, "D3D Window"};
            return RegisterClassA(&cls) != 0;
        }();
        ASSERT_TRUE(registered);
        RECT r{0, 0, 320, 240};
        AdjustWindowRect(&r, kWindowedStyle, FALSE);
        window = CreateWindowExA(0, "D3D Window", "test", kWindowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
        ASSERT_NE(window, nullptr);
        drain();
        received.clear();
        inner = nullptr;
    }
    void TearDown() override {
        inner = nullptr;
        if (IsWindow(window)) DestroyWindow(window);
        drain();
    }
    static void drain() {
        SDL_PumpEvents();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Takes every waiting message and dispatches it, as the player's loop does without
    // accelerators; returns them in order.
    static std::vector<MSG> pumpAll() {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m);
            if (m.message != WM_QUIT) DispatchMessageA(&m);
        }
        return out;
    }
    Uint32 sdlId() const { return SDL_GetWindowID(winSdlWindow(window)); }
};
