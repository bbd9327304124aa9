/*
 * Checks how start-up text becomes application settings: ini text is scanned and then applied to a
 * fresh DemoApp, while the reload setting is applied directly as a string that may be null.
 */
#include "app/demo/startup.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/demo/demo_app.h"
#include "resources/data/data_access.h"

namespace {

struct IniCase {
    const char* text;
    bool development;
    bool setupDialog;
    DWORD depthBits;
};

// Settings are read in a fixed order, and only the value 1 switches one on: "packed 2" keeps
// development mode. A setting left out is passed over, so zb24bit is still read after packed.
TEST(Startup, DemoIniSettingsReachTheApplication) {
    const IniCase cases[] = {
        {"", true, false, 16},
        {"packed 1\nsetup 1\nzb24bit 1\n", false, true, 24},
        {"packed 2\nsetup 0\nzb24bit 2\n", true, false, 16},
        {"setup 1\n", true, true, 16},              // packed fails on the first letter
        {"setup 1\npacked 1\n", true, true, 16},    // out of order: packed never read
        {"packed 0\nzb24bit 1\n", true, false, 24},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.text);
        DemoApp app;
        applyDemoIni(app, scanDemoIni(c.text));
        EXPECT_EQ(app.dataSettings.developmentMode, c.development);
        EXPECT_EQ(app.showSetupDialog, c.setupDialog);
        EXPECT_EQ(app.minDepthBits, c.depthBits);
    }
}

TEST(Startup, OnlyDemoReloadKeepTimeKeepsTheTimeOnReload) {
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"", false}, {"keep-time", true}, {"Keep-Time", false},
        {"keep-time ", false}, {"keep", false},
    };
    for (const auto& [value, keep] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        DemoApp app;
        // Switched on first, so that the other values have to switch it off again.
        applyReloadSetting(app, "keep-time");
        applyReloadSetting(app, value);
        EXPECT_EQ(app.keepTimeOnReload, keep);
    }
}

}  // namespace
