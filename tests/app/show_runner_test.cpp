// The show runner on the null device: which modules the script sees, what a run leaves
// behind once the runner is closed, a reset between invalidate and restore, and two shows
// side by side.
#include "app/runner/show_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/lua4/lua4.h"
#include "effects/capture/capture_slots.h"
#include "effects/muglu/muglu_grid.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/textures/texture_library.h"
#include "script/effect.h"
#include "script/layers.h"
#include "tests/app/null_demo_app.h"
#include "tests/archive/archive_test_support.h"
#include "tests/script/null_device_fixture.h"

namespace {

// Runs each option set on a fresh runner and asks the script for a kind 0 and a kind 7 layer. A
// kind whose module was not given leaves no layer, so the layer list shows which modules the
// script could reach.
TEST(ShowRunner, TheScriptSeesTheShowModulesAndTheExtraOnesAsAsked) {
    struct Case {
        const char* name;
        bool showModules, extra;
        bool imageKind, extraKind;  // layer(0), layer(7) made
    };
    const Case cases[] = {
        {"show modules", true, false, true, false},
        {"show and extra", true, true, true, true},
        {"extra only", false, true, false, true},
    };
    NullDeviceHolder null;
    // Declared before the loop so that the module and the array naming it outlive the runners that
    // are handed them.
    QuietModule quiet;
    EffectModule* const extra[] = {&quiet};
    for (const Case& c : cases) {
        ShowRunnerOptions options;
        options.showModules = c.showModules;
        if (c.extra) options.extraModules = extra;
        ShowRunner runner;
        ASSERT_TRUE(runner.open(null.device(), options)) << c.name;
        // In two of the three cases one of these calls names a kind that is not there. Whatever it
        // prints is dropped, and the layers are checked instead.
        testing::internal::CaptureStderr();
        lua_dostring(runner.script(), "layer(0)");
        lua_dostring(runner.script(), "layer(7)");
        testing::internal::GetCapturedStderr();
        // Both the index of the next expected layer and the running count. With both kinds, kind 0
        // sits at 0, kind 7 at 1 and the count is 2; with the extra module only, kind 7 moves up
        // to index 0.
        std::size_t made = 0;
        if (c.imageKind) {
            EXPECT_EQ(findLayer(runner.show(), made++)->effect()->kindId(), 0) << c.name;
        }
        if (c.extraKind) {
            EXPECT_EQ(findLayer(runner.show(), made++)->effect()->kindId(), 7) << c.name;
        }
        EXPECT_EQ(layerCount(runner.show()), made) << c.name;
        // The next case opens another runner on the same device.
        runner.close();
    }
}

// Fills a show with textures, layers and buffers, draws a frame, and checks that they exist before
// closing. Without those checks the zero counts afterwards would prove nothing.
TEST(ShowRunner, ClosingLeavesNoLayerTextureBufferDeviceOrModule) {
    ShowFolder folder("runner-close");
    folder.write("data/script.lua",
                 "loadtexture(\"missing.png\") createcapturetexture(\"cap\", 32, 32)\n"
                 "l = layer(0) start(0, l) stop(5, l) m = layer(4) start(0, m) stop(5, m)\n");
    NullDeviceHolder null;
    ShowRunner runner;
    ASSERT_TRUE(runner.open(null.device(), ShowRunnerOptions{}));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(runner.loadScript());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(runner.device(), null.device());
    EXPECT_EQ(null.control().renderState(D3DRS_ZENABLE), 1u);
    // Time 1 lies inside the 0 to 5 span of both layers.
    ASSERT_TRUE(runner.beginFrame(1.0f));
    runner.endFrame();
    EXPECT_GT(runner.show().buffers.vertexBufferCount(), 0u);
    // The script asks for two textures, but missing.png was never written to the folder, so only
    // the capture texture counts.
    EXPECT_EQ(runner.show().textures.textureCount(), 1);

    runner.close();
    EXPECT_EQ(runner.device(), nullptr);
    EXPECT_EQ(runner.script(), nullptr);
    EXPECT_FALSE(runner.scriptLoaded());
    EXPECT_EQ(layerCount(runner.show()), 0u);
    EXPECT_EQ(runner.show().textures.textureCount(), 0);
    EXPECT_EQ(runner.show().buffers.vertexBufferCount(), 0u);
    EXPECT_TRUE(runner.show().modules.empty());
}

// Direct3D 8 refuses a reset while default-pool resources are alive, so the order has to be
// invalidate, Reset, restore.
TEST(ShowRunner, TheDeviceResetsBetweenInvalidateAndRestore) {
    ShowFolder folder("runner-reset");
    folder.write("data/script.lua", "createcapturetexture(\"cap\", 64, 64)\n");
    NullDeviceHolder null;
    ShowRunner runner;
    ASSERT_TRUE(runner.open(null.device(), ShowRunnerOptions{}));
    ASSERT_TRUE(runner.loadScript());
    IDirect3DTexture8* before = runner.show().textures.textureAt(0);
    ASSERT_NE(before, nullptr);
    // A bound texture is also referenced by the device. Invalidate therefore has to unbind it as
    // well as drop the library's own pointer, or it would still be alive at the reset.
    runner.show().textures.bindTexture(runner.device(), 0, 0);

    runner.invalidate();
    EXPECT_EQ(runner.show().textures.textureAt(0), nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    EXPECT_EQ(null.device()->Reset(&params), S_OK);
    EXPECT_FALSE(null.record().hasViolation(NullRule::ResetWithDefaultPoolObjects))
        << null.record().describeViolations();
    runner.restore();
    // The texture returns under the same index, so a number the script got earlier stays valid.
    EXPECT_NE(runner.show().textures.textureAt(0), nullptr);
    // A Direct3D reset loses render states, so restore has to set them again besides remaking
    // textures.
    EXPECT_EQ(null.control().renderState(D3DRS_ZENABLE), 1u);
    runner.close();
}

// Two shows in one process, each on its own device: each draws with its own clear colour,
// textures, capture slots, grid and buffers, and either can go first while the other goes
// on drawing.
TEST(ShowRunner, TwoShowsDrawSideBySideAndGoInEitherOrder) {
    ShowFolder folder("runner-two");
    // Both scripts make a texture named cap, but the second makes another one first, so there cap
    // has index 1 and not 0. A shared library would show up in the counts and indices below.
    const char* const scripts[2] = {
        "setendtime(10) setclearcolor(255, 0, 0, 255) createcapturetexture('cap', 64, 64)\n"
        "b = layer(3, 'cap', 0) start(0, b) m = layer(4) start(0, m) e = layer(3, 'cap', 1)\n"
        "start(0, e) i = layer(0, 'cap') start(0, i)\n",
        "setstarttime(2) setclearcolor(0, 0, 255, 255) createcapturetexture('other', 128, 32)\n"
        "createcapturetexture('cap', 256, 256) m = layer(4) start(0, m) stop(5, m)\n",
    };
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first show destroyed first" : "second destroyed first");
        // Declared before the shows, so the devices are destroyed after them even when an ASSERT
        // leaves the test early.
        NullDeviceHolder devices[2];
        std::optional<ShowRunner> shows[2];
        for (int k = 0; k < 2; ++k) {
            shows[k].emplace();
            ASSERT_TRUE(shows[k]->open(devices[k].device(), ShowRunnerOptions{}));
            // Both shows read the same path, so each script is written just before its own show
            // loads it.
            folder.write("data/script.lua", scripts[k]);
            ASSERT_TRUE(shows[k]->loadScript());
        }
        // Each frame clears with the show's own colour on the show's own device and draws
        // its own layers there.
        auto frame = [&](int k) {
            NullDeviceControl& null = devices[k].control();
            // Forgets earlier frames, so the Clear found below belongs to this one.
            null.clearCalls();
            null.clearCounters();
            // A failed ASSERT in here leaves only the lambda; the test itself goes on.
            ASSERT_TRUE(shows[k]->beginFrame(shows[k]->showTime(1.0f)));
            shows[k]->endFrame();
            const int clear = null.findCall("Clear");
            ASSERT_GE(clear, 0);
            // The script gives red, green, blue, alpha and the device takes ARGB: (255, 0, 0, 255)
            // becomes 0xFFFF0000.
            EXPECT_EQ(null.calls()[clear].arg(2), k == 0 ? 0xFFFF0000u : 0xFF0000FFu);
            EXPECT_GE(null.counters().drawCalls, 1u);
        };
        for (int k = 0; k < 2; ++k) frame(k);
        const Show& a = shows[0]->show();
        const Show& b = shows[1]->show();
        EXPECT_EQ(a.startTime, 0.0f);
        EXPECT_EQ(b.startTime, 2.0f);
        EXPECT_EQ(a.textures.textureCount(), 1);
        EXPECT_EQ(b.textures.textureCount(), 2);
        EXPECT_EQ(b.textures.findTexture("cap"), 1);
        EXPECT_EQ(layerCount(a), 4u);
        EXPECT_EQ(layerCount(b), 1u);
        // Checked first, since a missing grid in one show would also pass the inequality below.
        ASSERT_NE(MugluGrid::of(a)->vertexBuffer(), nullptr);
        EXPECT_NE(MugluGrid::of(a)->vertexBuffer(), MugluGrid::of(b)->vertexBuffer());
        EXPECT_NE(CaptureSlots::of(a), CaptureSlots::of(b));

        const int first = firstGoesFirst ? 0 : 1, second = 1 - first;
        // From here the reference a or b to this show dangles; only the survivor may be used.
        shows[first].reset();
        const Show& left = shows[second]->show();
        EXPECT_TRUE(MugluGrid::of(left)->ready());
        EXPECT_NE(left.textures.textureAt(0), nullptr);
        EXPECT_EQ(left.buffers.vertexBufferCount(), 1u);
        frame(second);
        shows[second].reset();
        // Read after both shows are gone, so that their teardown is covered too.
        for (const NullDeviceHolder& d : devices)
            EXPECT_TRUE(d.record().violations().empty()) << d.record().describeViolations();
    }
}

}  // namespace

namespace {

// Two shows in one folder, each opened with its own data settings and hooks: one reads
// data/, one the archive with its password, one the archive with a wrong one; a failure line
// reaches only the hooks of the show that printed it.
TEST(ShowRunner, EachShowReadsWithItsOwnDataSettingsAndHooks) {
    ShowFolder folder("runner-settings");
    // The start time tells the sources apart: 1 comes from the folder, 2 from the archive, and 0
    // means that no script ran.
    folder.write("data/script.lua", "setstarttime(1)\n");
    ASSERT_TRUE(rartest::writeFile(
        "data.rar", rartest::storedArchive({{"script.lua", rartest::bytesOf("setstarttime(2) loadtexture('gone.png')\n")}},
                                           "ibis")));
    struct Case {
        DataSettings data;
        bool runs;
        float startTime;
        std::vector<std::string> heard;
    };
    Case cases[] = {
        {{}, true, 1.0f, {}},
        {{.developmentMode = false, .password = ArchivePassword("ibis")}, true, 2.0f, {"Failed to unpack gone.png"}},
        {{.developmentMode = false, .password = ArchivePassword("heron")}, false, 0.0f, {"Failed to unpack script.lua"}},
    };
    NullDeviceHolder devices[3];
    std::optional<ShowRunner> shows[3];
    std::vector<std::string> heard[3];
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int k = 0; k < 3; ++k) {
        ShowRunnerOptions options;
        options.data = cases[k].data;
        options.dataHooks.host = &heard[k];
        // The lambda captures nothing and finds its show's list through host.
        options.dataHooks.loadFailureNote = [](void* host, const char* line) {
            static_cast<std::vector<std::string>*>(host)->push_back(line);
        };
        shows[k].emplace();
        ASSERT_TRUE(shows[k]->open(devices[k].device(), options));
    }
    // Loaded in the other order, so that no show follows what the one before it chose.
    for (int k = 2; k >= 0; --k) EXPECT_EQ(shows[k]->loadScript(), cases[k].runs) << k;
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shows[k]->data().folder(), cases[k].data.developmentMode);
        EXPECT_EQ(shows[k]->show().startTime, cases[k].startTime);
        // Compares whole lists, so a line that strayed in from another show fails as well; the
        // first must stay empty though the other two report failures.
        EXPECT_EQ(heard[k], cases[k].heard);
    }
}

}  // namespace
