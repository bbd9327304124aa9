// The show runner on the null device: which modules the script sees, what a run leaves
// behind once the runner is closed, and a reset between invalidate and restore.
#include "app/runner/show_runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/lua4/lua4.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/buffers/current_device.h"
#include "resources/textures/texture_library.h"
#include "script/effect.h"
#include "script/layers.h"
#include "tests/app/null_demo_app.h"
#include "tests/script/null_device_fixture.h"

namespace {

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
    QuietModule quiet;
    EffectModule* const extra[] = {&quiet};
    for (const Case& c : cases) {
        ShowRunnerOptions options;
        options.showModules = c.showModules;
        if (c.extra) options.extraModules = extra;
        ShowRunner runner;
        ASSERT_TRUE(runner.open(null.device(), options)) << c.name;
        testing::internal::CaptureStderr();
        lua_dostring(runner.script(), "layer(0)");
        lua_dostring(runner.script(), "layer(7)");
        testing::internal::GetCapturedStderr();
        std::size_t made = 0;
        if (c.imageKind) {
            EXPECT_EQ(findLayer(made++)->effect()->kindId(), 0) << c.name;
        }
        if (c.extraKind) {
            EXPECT_EQ(findLayer(made++)->effect()->kindId(), 7) << c.name;
        }
        EXPECT_EQ(layerCount(), made) << c.name;
        runner.close();
    }
}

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
    EXPECT_EQ(currentDevice(), null.device());
    EXPECT_EQ(null.control().renderState(D3DRS_ZENABLE), 1u);
    ASSERT_TRUE(runner.beginFrame(1.0f));
    runner.endFrame();
    EXPECT_GT(BufferRegistry::vertexBufferCount(), 0u);
    EXPECT_EQ(TextureLibrary::textureCount(), 1);

    runner.close();
    EXPECT_EQ(currentDevice(), nullptr);
    EXPECT_EQ(runner.script(), nullptr);
    EXPECT_FALSE(runner.scriptLoaded());
    EXPECT_EQ(layerCount(), 0u);
    EXPECT_EQ(TextureLibrary::textureCount(), 0);
    EXPECT_EQ(BufferRegistry::vertexBufferCount(), 0u);
    EXPECT_TRUE(effectModules().empty());
}

TEST(ShowRunner, TheDeviceResetsBetweenInvalidateAndRestore) {
    ShowFolder folder("runner-reset");
    folder.write("data/script.lua", "createcapturetexture(\"cap\", 64, 64)\n");
    NullDeviceHolder null;
    ShowRunner runner;
    ASSERT_TRUE(runner.open(null.device(), ShowRunnerOptions{}));
    ASSERT_TRUE(runner.loadScript());
    IDirect3DTexture8* before = TextureLibrary::textureAt(0);
    ASSERT_NE(before, nullptr);
    TextureLibrary::bindTexture(0, 0);

    runner.invalidate();
    EXPECT_EQ(TextureLibrary::textureAt(0), nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    EXPECT_EQ(null.device()->Reset(&params), S_OK);
    EXPECT_FALSE(hasNullViolation(NullRule::ResetWithDefaultPoolObjects))
        << describeNullViolations();
    runner.restore();
    EXPECT_NE(TextureLibrary::textureAt(0), nullptr);
    EXPECT_EQ(null.control().renderState(D3DRS_ZENABLE), 1u);
    runner.close();
}

}  // namespace
