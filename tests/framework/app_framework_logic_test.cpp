// Framework logic that needs neither a window nor a device.
#include <gtest/gtest.h>

#include "framework/app/app_errors.h"
#include "framework/app/app_framework.h"
#include "tests/framework/manual_clock.h"

namespace {

// Pauses are counted, so the count goes 1, 2, 1, 0 here: the first resume leaves one pause open,
// and the timer and the ready state come back only with the second.
TEST(AppFrameworkPause, NestsAndStopsTheTimerOnlyAtTheOutermostLevel) {
    ManualTimer timer;
    AppFramework app;
    timer.use(app);
    app.timerCommand(TIMER_START);
    app.pause(true);
    EXPECT_TRUE(app.timer().stopped());
    app.pause(true);
    app.pause(false);
    EXPECT_FALSE(app.ready());
    EXPECT_TRUE(app.timer().stopped());
    app.pause(false);
    EXPECT_TRUE(app.ready());
    EXPECT_FALSE(app.timer().stopped());
}

// The count is unsigned and has no floor: 0 - 1 gives 0xFFFFFFFF, which is not zero and so counts
// as paused. One pause(true) wraps it back to 0 and the application is ready again.
TEST(AppFrameworkPause, UnmatchedResumeWrapsAndKeepsTheApplicationNotReady) {
    ManualTimer timer;
    AppFramework app;
    timer.use(app);
    app.timerCommand(TIMER_START);
    app.pause(false);
    EXPECT_EQ(app.pauseCount(), 0xFFFFFFFFu);
    EXPECT_FALSE(app.ready());
    app.pause(true);
    EXPECT_EQ(app.pauseCount(), 0u);
    EXPECT_TRUE(app.ready());
}

TEST(AppErrorMessages, EveryFrameworkCodeButTheUnusedOneHasItsText) {
    for (DWORD code = 0x82000001u; code <= 0x8200000Cu; ++code) {
        const char* text = appErrorMessage(static_cast<HRESULT>(code));
        if (code == 0x82000002u) {
            EXPECT_EQ(text, nullptr);
        } else {
            EXPECT_NE(text, nullptr) << std::hex << code;
        }
    }
    EXPECT_STREQ(appErrorMessage(AppError::kNoUsableDevice),
                 "Could not find any compatible Direct3D\ndevices.");
    EXPECT_STREQ(appErrorMessage(AppError::kDeviceResetFailed),
                 "Could not reset the Direct3D device.");
    EXPECT_STREQ(appErrorMessage(E_OUTOFMEMORY), "Not enough memory.");
    EXPECT_STREQ(appErrorMessage(D3DERR_OUTOFVIDEOMEMORY), "Not enough video memory.");
    // A code without a text gives null, not an empty string, so a caller has to test the result
    // before printing it.
    EXPECT_EQ(appErrorMessage(E_FAIL), nullptr);
    EXPECT_EQ(appErrorMessage(D3DERR_DEVICELOST), nullptr);
}

}  // namespace
