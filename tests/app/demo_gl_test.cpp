// The player on the OpenGL device: the device reset paths keep the picture and the overlay.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/demo/demo_app.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "resources/data/data_access.h"
#include "tests/app/null_demo_app.h"
#include "tests/framework/manual_clock.h"

namespace {

class DemoGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        timer.clock.step = 0;
        setDirect3DFactory(createGLDirect3D8);
    }
    // Draws one frame a little later than the previous one and reads it back.
    std::vector<DWORD> frame(DemoApp& app) {
        timer.clock.now += 20;
        EXPECT_EQ(app.renderFrame(), S_OK);
        std::vector<DWORD> px(std::size_t(app.backBufferWidth()) * app.backBufferHeight());
        EXPECT_EQ(app.device()->ReadBackBuffer(px.data(), app.backBufferWidth(),
                                               app.backBufferHeight()),
                  S_OK);
        return px;
    }
    static int greenInCorner(const std::vector<DWORD>& px, DWORD width) {
        int n = 0;
        for (DWORD y = 0; y < 40; ++y)
            for (DWORD x = 0; x < 160; ++x) {
                const DWORD c = px[y * width + x];
                n += ((c >> 8) & 0xFF) > 0x80 && ((c >> 16) & 0xFF) < 0x80;
            }
        return n;
    }
    ManualTimer timer;
};

TEST_F(DemoGLTest, ResetPathsKeepTheClearColourAndTheOverlay) {
    ShowFolder folder("gl-reset");
    folder.write("data/script.lua",
                 "setclearcolor(0, 0, 255, 255) createcapturetexture(\"cap\", 128, 128)\n");
    DemoApp app;
    timer.use(app);
    ASSERT_EQ(app.create(nullptr), S_OK);
    frame(app);  // the restart
    std::vector<DWORD> px = frame(app);
    const DWORD w = app.backBufferWidth();
    EXPECT_EQ(px[300 * w + 300] & 0xFFFFFF, 0x0000FFu);
    EXPECT_GT(greenInCorner(px, w), 50);

    // A driver reset: the framework waits, then resets around invalidate and restore.
    ASSERT_TRUE(glDeviceSimulateContextLoss(app.device()));
    timer.clock.now += 20;
    EXPECT_EQ(app.renderFrame(), S_OK);
    px = frame(app);
    EXPECT_EQ(px[300 * w + 300] & 0xFFFFFF, 0x0000FFu);
    EXPECT_GT(greenInCorner(px, w), 50);

    // Alt+Enter twice: full screen at the chosen mode, then back into the window.
    app.msgProc(app.window(), WM_COMMAND, kCommandToggleFullscreen, 0);
    ASSERT_NE(app.window(), nullptr);
    EXPECT_FALSE(app.windowed());
    px = frame(app);
    EXPECT_GT(greenInCorner(px, app.backBufferWidth()), 50);
    app.msgProc(app.window(), WM_COMMAND, kCommandToggleFullscreen, 0);
    ASSERT_NE(app.window(), nullptr);
    EXPECT_TRUE(app.windowed());
    EXPECT_EQ(app.backBufferWidth(), 640u);
    px = frame(app);
    EXPECT_EQ(px[300 * 640 + 300] & 0xFFFFFF, 0x0000FFu);
    EXPECT_GT(greenInCorner(px, 640), 50);
    SendMessageA(app.window(), WM_CLOSE, 0, 0);
}

// The tool and the player draw the same picture for the same show time.
TEST_F(DemoGLTest, CaptureAtShowTimeMatchesThePlayerAtThatTime) {
    ShowFolder folder("gl-same-frame");
    folder.write("data/script.lua",
                 "setstarttime(3) setendtime(20) setclearcolor(20, 40, 60, 255)\n"
                 "l = layer(0) start(0, l) stop(20, l)\n"
                 "setimagepos(0, l, 100, 100) setimagepos(10, l, 500, 300)\n"
                 "setimagerot(0, l, 0) setimagerot(10, l, 180)\n"
                 "setimagecolor(0, l, 255, 0, 0, 255) setimagecolor(10, l, 0, 255, 0, 255)\n");
    ASSERT_EQ(std::system("'" DEMO_BINARY_DIR "/bin/demo-capture' --out out --at 4.25 "
                          "--no-overlay 2>/dev/null"),
              0);
    SDL_Surface* png = IMG_Load("out/at-4.250.png");
    ASSERT_NE(png, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(png);

    DemoApp app;
    timer.use(app);
    app.drawOverlay = false;
    ASSERT_EQ(app.create(nullptr), S_OK);
    frame(app);  // the restart: application time 0 is now
    timer.clock.now += 1250 - 20;  // frame() adds the last 20 ms
    const std::vector<DWORD> px = frame(app);
    EXPECT_FLOAT_EQ(app.showTime(), 4.25f);
    int differing = 0;
    for (int y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const DWORD*>(static_cast<Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < 640; ++x) differing += (row[x] & 0xFFFFFF) != (px[y * 640 + x] & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0);
    // And the picture is not just the clear colour.
    int cleared = 0;
    for (DWORD p : px) cleared += (p & 0xFFFFFF) == 0x14283Cu;
    EXPECT_LT(cleared, 640 * 480);
    SDL_FreeSurface(argb);
    SendMessageA(app.window(), WM_CLOSE, 0, 0);
}

}  // namespace
