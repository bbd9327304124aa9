// The development overlay shows, below its statistics, what went wrong in the last load:
// the script's last error (its first line and where) and the "Failed to ..." lines, until a
// load goes without them. Checked in captures and in the player's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"

namespace player {
namespace {

constexpr std::uint32_t kErrorRed = 0xFF4444, kGreen = 0x00FF00;

// Text lines in red, from the height of their box: the overlay puts a line every 14 pixels,
// and a line's glyphs are 9 to 15 pixels high.
int redLines(const Picture& p) {
    const Box b = p.bounds(nearTo(kErrorRed, 0x30));
    if (b.empty()) return 0;
    return int(std::lround((b.y1 - b.y0 - 12) / 14.0)) + 1;
}

// The first red row: below the three green statistics lines.
int firstRedRow(const Picture& p) { return p.bounds(nearTo(kErrorRed, 0x30)).y0; }

std::string missingTextures(int count) {
    std::string s = "setclearcolor(0, 0, 128, 255) setendtime(5)\n";
    for (int i = 0; i < count; ++i) s += "loadtexture(\"missing" + std::to_string(i) + ".png\")\n";
    return s;
}

struct CaptureCase {
    const char* name;
    std::string script;
    const char* args;
    int lines;
};

class OverlayErrorsInCapture : public testing::TestWithParam<CaptureCase> {};

TEST_P(OverlayErrorsInCapture, ShowsOneLinePerFailure) {
    const CaptureCase& c = GetParam();
    ShowFolder show;
    show.script(c.script);
    const RunResult r = show.capture(std::string("--at 1 ") + c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = loadPng(show / "out/at-1.000.png");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(redLines(p), c.lines);
    if (c.lines > 0) {
        EXPECT_GE(firstRedRow(p), 40);
    }
}

const CaptureCase kCaptureCases[] = {
    {"no_failure", missingTextures(0), "", 0},
    {"two_missing_textures", missingTextures(2), "", 2},
    // Seven lines and "... and 5 more".
    {"twelve_missing_textures", missingTextures(12), "", 8},
    {"without_overlay", missingTextures(2), "--no-overlay", 0},
    {"missing_scene", "setclearcolor(0, 0, 128, 255) setendtime(5) loady3d(\"gone.y3d\")\n", "", 1},
    {"missing_music", "setclearcolor(0, 0, 128, 255) setendtime(5) loadmusic(\"gone.ogg\")\n", "", 1},
};

INSTANTIATE_TEST_SUITE_P(Shows, OverlayErrorsInCapture, testing::ValuesIn(kCaptureCases),
                         [](const testing::TestParamInfo<CaptureCase>& i) { return std::string(i.param.name); });

// The overlay's lines lie on a translucent dark box over the picture, as wide as the
// longest line: over white, the box is grey between the letters, and white beyond it.
TEST(OverlayBackdrop, DarkensThePictureBehindTheLinesOnly) {
    ShowFolder show;
    show.script("setclearcolor(255, 255, 255, 255) setendtime(5)\n");
    const RunResult r = show.capture("--at 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = loadPng(show / "out/at-1.000.png");
    ASSERT_TRUE(p.valid());
    const Box text = p.bounds(nearTo(kGreen, 0x60));
    ASSERT_FALSE(text.empty());
    const int dark = p.count([](std::uint32_t c) { return (c & 0xFF) > 0x30 && (c & 0xFF) < 0xA0 && ((c >> 16) & 0xFF) < 0xA0; },
                             Box{0, 0, text.x1, text.y1});
    EXPECT_GT(dark, (text.x1 * text.y1) / 2) << "no backdrop behind the text";
    EXPECT_TRUE(near(p.at(text.x1 + 20, 20), 0xFFFFFF)) << "the backdrop covers more than the lines";
    EXPECT_TRUE(near(p.at(20, text.y1 + 20), 0xFFFFFF)) << "the backdrop covers more than the lines";
}

// A failing script in the player: its error (two lines: message and place) and the failure
// line of its load stay on screen; after Space, Space with a mended script they are gone.
TEST(OverlayErrorsInWindow, StayUntilALoadSucceeds) {
    XServer server;
    if (!server.ok()) GTEST_SKIP() << server.failure();
    ShowFolder show;
    show.script("setclearcolor(0, 0, 128, 255)\nloadtexture(\"missing.png\")\nl = layer(0) start(0, l)\nstart(0, 99)\n");
    Process p(show.path(), {demoProgram()},
              {server.displayEnv(), "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"});
    const std::string window = server.waitForWindow("Talvor Application", 15);
    ASSERT_FALSE(window.empty()) << p.outputSoFar();
    auto shot = [&] { return server.screen().crop(server.windowBox(window)); };
    auto waitForLines = [&](int lines) {
        Picture q;
        for (int i = 0; i < 200; ++i) {
            q = shot();
            if (q.valid() && q.count(nearTo(kGreen, 0x60)) > 40 && redLines(q) == lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return q;
    };
    const Picture failed = waitForLines(3);
    EXPECT_EQ(redLines(failed), 3);
    EXPECT_GE(firstRedRow(failed), 40);

    show.script("setclearcolor(0, 0, 128, 255) setendtime(60)\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the watcher looks every 0.1 s
    ASSERT_TRUE(server.key(window, "space"));
    ASSERT_TRUE(server.key(window, "space"));
    EXPECT_EQ(redLines(waitForLines(0)), 0);
    ASSERT_TRUE(server.key(window, "Escape"));
    EXPECT_TRUE(p.waitFor(10));
    EXPECT_NE(p.result().err.find("Invalid layer id for 'start'"), std::string::npos);
}

}  // namespace
}  // namespace player
