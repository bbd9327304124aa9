// The player on X servers without a window manager, as a kiosk or a bare session has them:
// a display whose first screen cannot draw, and full screen reached by Alt+Enter.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"

namespace player {
namespace {

constexpr std::uint32_t kGreen = 0x00FF00, kBlue = 0x0000FF;
const char* const kTitle = "Talvor Application";
// The overlay's lines (time and frame rate change from frame to frame) stay in the top 64
// rows of the window, and the pointer is kept in the bottom right corner of the screen: the
// pictures are compared without both.
constexpr int kBelowOverlay = 64;
const Box kWindowed{192, 144, 832, 624};
const Box kComparedWindowed{192, 144 + kBelowOverlay, 832, 624};
const Box kComparedFull{0, kBelowOverlay, 1008, 752};

Picture waitForScreen(const XServer& server, int screen, const std::function<bool(const Picture&)>& done,
                      double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Picture p;
    do {
        p = server.screen(screen);
        if (p.valid() && done(p)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return p;
}

std::string diffText(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return " (sizes differ)";
    Box d{a.width, a.height, 0, 0};
    int n = 0;
    std::uint32_t ca = 0, cb = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                if (!n) ca = a.at(x, y), cb = b.at(x, y);
                ++n;
                d = {std::min(d.x0, x), std::min(d.y0, y), std::max(d.x1, x + 1), std::max(d.y1, y + 1)};
            }
    return " (" + std::to_string(n) + " pixels differ in " + toString(d) + ", first " + hex(ca) + " vs " + hex(cb) + ")";
}

// The window's area once it is `expected` (the server may report the old one for a moment
// after the picture has changed), or the last one seen.
Box waitForBox(const XServer& server, const std::string& window, const Box& expected, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Box b;
    do {
        b = server.windowBox(window);
        if (b == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return b;
}

EnvChanges playerEnv(const XServer& server) {
    return {server.displayEnv(), "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
}

// Screen 0 has 256 palette colours, screen 1 true colour: the player draws on screen 1 and
// ends with the show.
TEST(TwoScreens, TheWindowOpensOnTheScreenTheAdapterIsOn) {
    XServer server({"640x480x8", "1024x768x24"});
    if (!server.ok()) GTEST_SKIP() << server.failure();
    ShowFolder show;
    show.script("setendtime(3) setclearcolor(0, 0, 255, 255)\n");
    Process demo(show.path(), {demoProgram()}, playerEnv(server));
    auto windowShown = [](const Picture& p) { return p.bounds(nearTo(kBlue)) == kWindowed; };
    const Picture p = waitForScreen(server, 1, windowShown, 15);
    EXPECT_EQ(toString(p.bounds(nearTo(kBlue))), toString(kWindowed)) << demo.outputSoFar();
    ASSERT_TRUE(demo.waitFor(15));
    const RunResult r = demo.result();
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Full screen fills the screen each time, and the window comes back as it was: three
// switches, the pictures of the same kind compared pixel for pixel below the overlay.
TEST(NoWindowManager, EveryFullScreenSwitchFillsTheScreenWithTheSamePicture) {
    XServer server;
    if (!server.ok()) GTEST_SKIP() << server.failure();
    ShowFolder show;
    show.script("setendtime(60) setclearcolor(0, 0, 255, 255) l = layer(0) start(0, l) "
                "setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 0, 255, 0, 255)\n");
    Process demo(show.path(), {demoProgram()}, playerEnv(server));
    const std::string window = server.waitForWindow(kTitle, 15);
    ASSERT_FALSE(window.empty()) << demo.outputSoFar();
    auto isWindowed = [&](const Picture& p) {
        return near(p.at(500, 600), kBlue) && !near(p.at(100, 700), kBlue) && near(p.at(512, 384), kGreen);
    };
    auto isFull = [](const Picture& p) {
        return near(p.at(5, 763), kBlue) && near(p.at(1018, 100), kBlue) && near(p.at(512, 384), kGreen);
    };

    // A picture is whole when its compared part is only the clear colour and the square: a
    // read of the screen may meet the window just mapped, or a frame half put on it.
    auto whole = [](const Picture& c) { return c.count(nearTo(kBlue)) + c.count(nearTo(kGreen)) == c.width * c.height; };

    Picture shots[4];
    server.xdotool("mousemove 1023 767");
    shots[0] = waitForScreen(server, 0, [&](const Picture& q) {
        return isWindowed(q) && whole(q.crop(kComparedWindowed));
    }, 10).crop(kComparedWindowed);
    ASSERT_TRUE(whole(shots[0])) << demo.outputSoFar();
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE("switch " + std::to_string(s));
        ASSERT_TRUE(server.key(window, "alt+Return"));
        const bool full = s % 2 == 1;
        const Picture p = waitForScreen(server, 0, full ? std::function(isFull) : isWindowed, 10);
        ASSERT_TRUE(full ? isFull(p) : isWindowed(p)) << demo.outputSoFar();
        const Box expected = full ? Box{0, 0, 1024, 768} : kWindowed;
        EXPECT_EQ(toString(waitForBox(server, window, expected, 5)), toString(expected));
        // A frame after the switch has settled, the pointer back where it was. Polled (see
        // `whole`); a later switch must give the picture of the first one of its kind.
        server.xdotool("mousemove 1023 767");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Box compared = full ? kComparedFull : kComparedWindowed;
        const Picture* earlier = s >= 2 ? &shots[s - 2] : nullptr;
        shots[s] = waitForScreen(server, 0, [&](const Picture& q) {
            const Picture c = q.crop(compared);
            if (earlier && earlier->valid()) return c.px == earlier->px;
            return whole(c);
        }, 5).crop(compared);
    }
    const Picture& firstFull = shots[1];
    // The square keeps its place in the middle of the screen, scaled with the back buffer.
    const Box square = firstFull.bounds(nearTo(kGreen));
    EXPECT_NEAR((square.x0 + square.x1) / 2, 512, 2);
    EXPECT_NEAR((square.y0 + square.y1) / 2 + kBelowOverlay, 384, 2);
    EXPECT_TRUE(whole(firstFull));
    EXPECT_TRUE(shots[3].px == firstFull.px) << "the second full screen differs from the first";
    EXPECT_TRUE(shots[2].px == shots[0].px) << "the window came back different" << diffText(shots[2], shots[0]);
    demo.terminate();
    EXPECT_TRUE(demo.waitFor(10));
}

// The same from the set-up dialog: "Full Screen" clicked, then Enter.
TEST(NoWindowManager, FullScreenChosenInTheSetupDialogFillsTheScreen) {
    XServer server;
    if (!server.ok()) GTEST_SKIP() << server.failure();
    ShowFolder show;
    show.write("demo.ini", "setup 1\n");
    show.script("setendtime(60) setclearcolor(0, 0, 255, 255) l = layer(0) start(0, l) "
                "setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 0, 255, 0, 255)\n");
    Process demo(show.path(), {demoProgram()}, playerEnv(server));
    const std::string dialog = server.waitForWindow("Korvid", 15);
    ASSERT_FALSE(dialog.empty()) << demo.outputSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The button's circle, in the mode group at the dialog's bottom right.
    server.xdotool("mousemove --window " + dialog + " 306 356 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(server.key(dialog, "Return"));
    const std::string window = server.waitForWindow(kTitle, 15);
    ASSERT_FALSE(window.empty()) << demo.outputSoFar();
    server.xdotool("mousemove 1023 767");
    auto filled = [](const Picture& p) {
        return near(p.at(5, 763), kBlue) && near(p.at(1018, 100), kBlue) && near(p.at(512, 384), kGreen);
    };
    auto whole = [](const Picture& c) { return c.count(nearTo(kBlue)) + c.count(nearTo(kGreen)) == c.width * c.height; };
    const Picture p = waitForScreen(server, 0, [&](const Picture& q) {
        return filled(q) && whole(q.crop(kComparedFull));
    }, 10);
    EXPECT_TRUE(filled(p)) << demo.outputSoFar();
    EXPECT_EQ(toString(waitForBox(server, window, Box{0, 0, 1024, 768}, 5)), toString(Box{0, 0, 1024, 768}));
    EXPECT_TRUE(whole(p.crop(kComparedFull)));
    demo.terminate();
    EXPECT_TRUE(demo.waitFor(10));
}

}  // namespace
}  // namespace player
