// The player in a real window on a private X server, driven by key presses: Space pauses
// and silences the show and Space again restarts it from its start time with the edited
// script; P, Home, the arrows and the speed move the show and the music follows (Page Up,
// Page Down and the loop: seek_loop_x11_test.cpp); Esc and Alt+F4 close with exit 0;
// Alt+Enter twice goes through the device reset and back; the set-up dialog is answered
// with Enter or Esc. The screen is read from the server's frame buffer file, the sound
// from SDL's disk audio output.
#include "tests/player/player_window.h"
#include "tools/demo-capture/wav_writer.h"

namespace player {
namespace {

bool background(const Picture& p, std::uint32_t colour) { return p.valid() && near(p.at(600, 400), colour); }
bool square(const Picture& p) { return p.valid() && near(p.at(320, 240), kGreen); }

// Clear colour `r, g, b`; a green 64 x 64 square in the middle from show time 10 to 11.5;
// the show starts at 10.
std::string showScript(const char* clear) {
    return std::string("setstarttime(10) setendtime(60) setclearcolor(") + clear + ", 255) "
           "loadmusic(\"ramp.wav\") setmusicstarttime(0.5) l = layer(0) start(10, l) stop(11.5, l) "
           "setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 0, 255, 0, 255)\n";
}

// The first sounding frame at or after frame `from`, as "left,right,next left"; "" if none.
std::string firstSound(const std::vector<std::int16_t>& s, std::size_t from) {
    for (std::size_t i = from * 2; i + 2 < s.size(); i += 2)
        if (s[i] != 0 || s[i + 1] != 0)
            return std::to_string(s[i]) + "," + std::to_string(s[i + 1]) + "," + std::to_string(s[i + 2]);
    return "";
}

// 20.5 seconds of mono 44100 Hz whose samples count up (modulo 30000), so every sample
// names its position. The show starts at 10 with the music at 0.5. The byte rate is the
// length over its whole seconds, 1808100 / 20 = 90405 (not 88200), so the start byte is
// 90405 x 10.5 = 949252 (truncated), frame 474626, whose sample is 24626.
void writeRamp(const fs::path& path) {
    std::vector<std::int16_t> ramp(904050);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i % 30000);
    ASSERT_TRUE(writeWav(path.string(), ramp.data(), std::uint32_t(ramp.size()), 1, 44100));
}
const char* const kMusicStart = "24626,24626,24627";

TEST_F(PlayerWindow, SpacePausesAndSilencesSpaceAgainRestartsWithTheEditedScript) {
    ASSERT_NO_FATAL_FAILURE(writeRamp(show_ / "ramp.wav"));
    show_.script(showScript("255, 0, 0"));
    ASSERT_NO_FATAL_FAILURE(start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (show_ / "audio.raw").string()}));

    // The show starts at its start time (square shown), runs on (square gone), and sounds.
    Picture p = waitForPicture([](const Picture& q) { return background(q, kRed) && square(q); }, 10);
    ASSERT_TRUE(square(p)) << "the square of show times 10 to 11.5 never showed";
    p = waitForPicture([](const Picture& q) { return background(q, kRed) && !square(q); }, 10);
    ASSERT_FALSE(square(p));
    EXPECT_FALSE(silentTail(audioSamples(show_), 2205)) << "no music while running";
    EXPECT_EQ(firstSound(audioSamples(show_), 0), kMusicStart);

    // An edit alone changes nothing.
    show_.script(showScript("0, 0, 255"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(background(shot(), kRed));

    // Paused: the picture stands still and the music is silent.
    key("space");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const Picture paused = shot();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(shot().px == paused.px) << "the picture moved while paused";
    EXPECT_TRUE(background(paused, kRed));
    const std::vector<std::int16_t> pause = audioSamples(show_);
    EXPECT_TRUE(silentTail(pause, 8820)) << "music went on while paused";

    // Restarted with the edited script, from the start time: the square of its first 1.5
    // seconds is back (the frame of the restart itself still has the old time).
    key("space");
    p = waitForPicture([](const Picture& q) { return background(q, kBlue); }, 10);
    ASSERT_TRUE(background(p, kBlue)) << "the edited script did not run";
    p = waitForPicture([](const Picture& q) { return background(q, kBlue) && square(q); }, 10);
    EXPECT_TRUE(square(p)) << "the show did not restart from its start time";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::vector<std::int16_t> after = audioSamples(show_);
    EXPECT_FALSE(silentTail(after, 2205)) << "no music after the restart";
    // Started again where the first start put it.
    EXPECT_EQ(firstSound(after, pause.size() / 2), kMusicStart);

    key("Escape");
    const RunResult r = waitForEnd(10);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The development keys: P holds the show time (the square stays) and silences the music;
// Home and Right move the held show to 10 and then 12; P again plays the music from
// 0.5 + 12 = 12.5 s: byte 90405 x 12.5 = 1130062 (truncated), frame 565031, whose sample
// is 25031. Half speed silences it.
TEST_F(PlayerWindow, SeekAndPauseKeysMoveTheShowAndTheMusicFollows) {
    ASSERT_NO_FATAL_FAILURE(writeRamp(show_ / "ramp.wav"));
    show_.script(showScript("255, 0, 0"));
    ASSERT_NO_FATAL_FAILURE(start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (show_ / "audio.raw").string()}));
    Picture p = waitForPicture([](const Picture& q) { return background(q, kRed) && !square(q); }, 15);
    ASSERT_TRUE(background(p, kRed) && !square(p)) << "the show did not run past its square";

    key("p");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(silentTail(audioSamples(show_), 8820)) << "music went on while paused";
    key("Home");
    p = waitForPicture(square, 5);
    EXPECT_TRUE(square(p)) << "Home did not go back to the start time";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(square(shot())) << "the show ran on while paused";
    key("Right");
    key("Right");
    p = waitForPicture([](const Picture& q) { return background(q, kRed) && !square(q); }, 5);
    EXPECT_FALSE(square(p)) << "Right did not move the show on";
    const std::vector<std::int16_t> paused = audioSamples(show_);
    EXPECT_TRUE(silentTail(paused, 8820)) << "a seek while paused started the music";

    key("p");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::vector<std::int16_t> resumed = audioSamples(show_);
    EXPECT_FALSE(silentTail(resumed, 2205)) << "no music after P";
    EXPECT_EQ(firstSound(resumed, paused.size() / 2), "25031,25031,25032");

    key("minus");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_FALSE(silentTail(audioSamples(show_), 2205)) << "no music at half speed";
    EXPECT_TRUE(player_->running());

    // The yellow state line (half speed) is there; F1 adds the key list below it.
    const Box overlay{0, 0, 320, 300};
    auto yellow = [&](const Picture& q) { return q.count(nearTo(0xFFFF40, 0x60), overlay); };
    const int stateOnly = yellow(shot());
    EXPECT_GT(stateOnly, 40) << "no state line at half speed";
    key("F1");
    p = waitForPicture([&](const Picture& q) { return yellow(q) > 4 * stateOnly; }, 5);
    EXPECT_GT(yellow(p), 4 * stateOnly) << "F1 did not list the keys";
    key("Escape");
    const RunResult r = waitForEnd(10);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}


TEST_F(PlayerWindow, ScreenShowsTheFrameAndTheShowEndClosesWithExitZero) {
    show_.script("setendtime(8) setclearcolor(0, 0, 255, 255) l = layer(0) start(0, l) "
                 "setimagepivot(0, l, 0, 0) setimagescale(0, l, 0.25, 0.125) "
                 "setimagecolor(0, l, 255, 0, 0, 255)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    // Polled until right: a read of the screen may meet a frame half written.
    const Box expected{320, 240, 384, 272};
    const Picture p = waitForPicture([&](const Picture& q) {
        return background(q, kBlue) && q.bounds(nearTo(kRed)) == expected && !q.bounds(nearTo(kGreen, 0x60)).empty();
    }, 7);  // well before the end at 8 s, also when a loaded machine starts the player slowly
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(toString(p.bounds(nearTo(kRed))), toString(expected));
    // The overlay's three green lines in the top left corner.
    const Box text = p.bounds(nearTo(kGreen, 0x60));
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.y1, 50);
    const RunResult r = waitForEnd(15);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(PlayerWindow, EscAndAltF4CloseWithExitZeroOtherKeysDoNothing) {
    for (const char* chord : {"Escape", "alt+F4"}) {
        SCOPED_TRACE(chord);
        show_.script("setendtime(60) setclearcolor(0, 0, 255, 255)\n");
        ASSERT_NO_FATAL_FAILURE(start());
        waitForPicture([](const Picture& q) { return background(q, kBlue); }, 10);
        key("F2");
        key("a");
        EXPECT_FALSE(player_->waitFor(0.5));
        key(chord);
        const RunResult r = waitForEnd(10);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// A failing script: the screen keeps the frame of the restart, cleared with the colour the
// script set before it failed, with the overlay; the timer stays at 0; Esc still closes.
TEST_F(PlayerWindow, ScriptErrorLeavesTheClearedScreenWithTheOverlay) {
    show_.script("setclearcolor(0, 0, 255, 255) l = layer(0) start(0, l)\nstart(0, 99)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    auto cleared = [](const Picture& q) {
        return background(q, kBlue) && near(q.at(320, 240), kBlue) && q.count(nearTo(kGreen, 0x60)) > 40;
    };
    const Picture p = waitForPicture(cleared, 10);
    ASSERT_TRUE(cleared(p));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Below the overlay's lines (whose frame rate may change from one second to the next).
    const Box show{0, 120, p.width, p.height};
    EXPECT_TRUE(shot().crop(show).px == p.crop(show).px) << "the picture changed although the show never started";
    key("Escape");
    const RunResult r = waitForEnd(10);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("Invalid layer id for 'start'"), std::string::npos) << r.err;
}

// Full screen and back: the device is reset twice, the capture texture and the overlay's
// buffers are released and made again, and the show goes on drawing.
TEST_F(PlayerWindow, AltEnterTwiceKeepsTheShowAndTheOverlayDrawing) {
    show_.script("setendtime(60) setclearcolor(0, 0, 255, 255) createcapturetexture(\"cap\", 128, 64) "
                 "c = layer(0, \"cap\") start(0, c) "
                 "l = layer(0) start(0, l) setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 0, 255, 0, 255)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    auto drawing = [](const Picture& q) {
        return background(q, kBlue) && square(q) && q.count(nearTo(kGreen, 0x60), {0, 0, 240, 50}) > 40;
    };
    ASSERT_TRUE(drawing(waitForPicture(drawing, 10)));
    key("alt+Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(player_->running());
    key("alt+Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(player_->running()) << player_->outputSoFar();
    const Picture before = waitForPicture(drawing, 10);
    EXPECT_TRUE(drawing(before)) << "not drawing after the resets";
    // Still running: the overlay's time moves.
    EXPECT_FALSE(waitForPicture([&](const Picture& q) { return q.px != before.px; }, 5).px == before.px);
    key("Escape");
    const RunResult r = waitForEnd(10);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Packed mode: no overlay, and Space neither pauses nor restarts.
TEST_F(PlayerWindow, InPackedModeSpaceDoesNothingAndNoOverlayIsDrawn) {
    show_.write("demo.ini", "packed 1\n");
    ASSERT_TRUE(show_.archive({{"script.lua",
                                "setendtime(60) setclearcolor(0, 0, 255, 255) l = layer(0) start(0, l) "
                                "setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 255, 0, 0, 255) "
                                "setimagepos(0, l, 100, 240) setimagepos(20, l, 600, 240)\n"}},
                              DEMO_TEST_DEFAULT_PASSWORD));
    ASSERT_NO_FATAL_FAILURE(start({"DEMO_ARCHIVE_PASSWORD"}));
    const Picture first = waitForPicture([](const Picture& q) { return background(q, kBlue); }, 10);
    ASSERT_TRUE(background(first, kBlue)) << player_->outputSoFar();
    EXPECT_EQ(first.count(nearTo(kGreen, 0x60)), 0) << "overlay drawn in packed mode";
    // Nor do the development keys pause, seek or slow it.
    for (const char* chord : {"space", "space", "p", "Home", "Left", "minus"}) {
        SCOPED_TRACE(chord);
        key(chord);
        const Picture a = shot();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const Picture b = shot();
        EXPECT_GT(b.bounds(nearTo(kRed)).x0, a.bounds(nearTo(kRed)).x0) << "the show stopped";
    }
    key("Escape");
    EXPECT_EQ(waitForEnd(10).exitCode, 0);
}

// A grid warp and a capture pair through full screen and back: after both resets the
// warped picture and the captured panel are drawn exactly as before (only the overlay's
// time moves).
TEST_F(PlayerWindow, AltEnterTwiceKeepsTheWarpAndTheCapture) {
    // Red counts up with x and green with y, so each pixel names the texel it shows.
    ASSERT_TRUE(show_.png("data/ramp.png", 256, 256, [](int x, int y) {
        return 0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8;
    }));
    ASSERT_TRUE(show_.png("data/red.png", 64, 64, 0xFFFF0000u));
    show_.script("setendtime(60) loadtexture('ramp.png') loadtexture('red.png') "
                 "createcapturetexture('cap', 128, 128) "
                 "m = layer(4, 'ramp.png') start(0, m) setmuglutrackradius1(0, m, 0, 0) "
                 "setmugluradius2(0, m, 0, 0) "
                 "b = layer(3, 'cap', 0) start(0, b) "
                 "f = layer(0, 'red.png') start(0, f) setimagescale(0, f, 10, 8) "
                 "e = layer(3, 'cap', 1) start(0, e) "
                 "s = layer(0, 'cap', 2, 1, 0) start(0, s) setimagepos(0, s, 500, 380)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    // The panel at (500, 380), 128 pixels wide; grid point (16, 32), left of the fixed
    // centre, samples the ramp at u = 0.25 + 0.1 instead of 0.25.
    auto drawing = [](const Picture& q) {
        const std::uint32_t warped = q.at(162, 243);
        return q.valid() && near(q.at(500, 380), kRed) && near(q.at(440, 320), kRed) &&
               std::abs(int(warped >> 16 & 0xFF) - 89) <= 3 &&
               std::abs(int(warped >> 8 & 0xFF) - 127) <= 3;
    };
    const Box below{0, 60, 640, 480};  // clear of the overlay's lines
    // Two reads alike, so that the picture compared with later is not a frame half put on
    // the screen.
    Picture previous;
    const Picture first = waitForPicture([&](const Picture& q) {
        const bool settled = drawing(q) && previous.valid() && q.crop(below).px == previous.crop(below).px;
        previous = q;
        return settled;
    }, 10);
    ASSERT_TRUE(drawing(first)) << hex(first.valid() ? first.at(162, 243) : 0);
    // Each press waits until its switch has taken the window (full screen covers the whole
    // 1024 x 768 screen, the window comes back to its box), so that a loaded machine cannot
    // take the second press while the first switch is still going on.
    const Box windowed = server_->windowBox(window_);
    for (int press = 0; press < 2; ++press) {
        key("alt+Return");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline &&
               (server_->windowBox(window_) == windowed) != (press == 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(player_->running()) << player_->outputSoFar();
    }
    EXPECT_EQ(toString(server_->windowBox(window_)), toString(windowed));
    // Polled until it settles: under load the window may still be switching back, or the
    // screen may be read while a frame is being put on it.
    const auto same = [&](const Picture& q) {
        return drawing(q) && q.crop(below).px == first.crop(below).px;
    };
    const Picture after = waitForPicture(same, 10);
    ASSERT_TRUE(drawing(after)) << "not drawing after the resets";
    EXPECT_TRUE(same(after)) << "the picture changed";
    key("Escape");
    const RunResult r = waitForEnd(10);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// In development mode "window WxH" sizes the window; the 4:3 picture keeps its aspect in
// the middle with black bars (600 x 450 in 800 x 450).
TEST_F(PlayerWindow, WindowLineSizesTheWindowAndThePictureKeepsItsAspect) {
    show_.write("demo.ini", "packed 0\nsetup 0\nzb24bit 0\nwindow 800x450\n");
    show_.script("setendtime(60) setclearcolor(255, 0, 0, 255)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    const Box box = server_->windowBox(window_);
    EXPECT_EQ(box.x1 - box.x0, 800) << toString(box);
    EXPECT_EQ(box.y1 - box.y0, 450) << toString(box);
    const auto boxed = [](const Picture& q) {
        return q.valid() && q.width == 800 && q.height == 450 && near(q.at(400, 300), kRed) && near(q.at(110, 300), kRed) &&
               near(q.at(690, 300), kRed) && near(q.at(90, 300), 0) && near(q.at(710, 300), 0);
    };
    const Picture p = waitForPicture(boxed, 15);
    EXPECT_TRUE(boxed(p)) << p.width << "x" << p.height << " " << hex(p.valid() ? p.at(90, 300) : 0) << " "
                          << hex(p.valid() ? p.at(400, 300) : 0);
    key("Escape");
    EXPECT_EQ(waitForEnd(10).exitCode, 0);
}

// demo.ini asks for the dialog, also when its lines are out of order; Enter runs the show
// (in development mode: a "packed" line after "setup" is never read), Esc ends with -1.
TEST_F(PlayerWindow, SetupDialogRunsOrEndsTheProgram) {
    struct Answer {
        const char* key;
        int exitCode;
    };
    for (const Answer a : {Answer{"Return", 0}, Answer{"Escape", 255}}) {
        SCOPED_TRACE(a.key);
        show_.write("demo.ini", "setup 1\npacked 1\n");
        show_.script("print(\"from data\") setendtime(1)\n");
        EnvChanges env{server_->displayEnv(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
        Process demo(show_.path(), {demoProgram()}, env);
        const std::string dialog = server_->waitForWindow("Korvid", 15);
        ASSERT_FALSE(dialog.empty()) << demo.outputSoFar();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(server_->key(dialog, a.key));
        ASSERT_TRUE(demo.waitFor(15));
        const RunResult r = demo.result();
        EXPECT_EQ(r.exitCode, a.exitCode) << r.err;
        EXPECT_EQ(r.out.find("from data") != std::string::npos, a.exitCode == 0) << r.out;
        if (a.exitCode != 0) {
            EXPECT_EQ(r.err.find("Talvor Application:"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace player

namespace player {
namespace {

// A desktop of 256 palette colours: no device draws at that format, and the X server lists
// no other mode, so no adapter is kept: the framework's 0x82000003 message, once, and -1.
// The message reaches standard error before any box opens. Where the server has core fonts
// (the machine's, when installed, or a font of the test's own) SDL's box opens and waits
// for a click nobody gives: SIGINT or SIGTERM ends it, and the player, with -1.
TEST(PaletteDesktop, SaysNoDeviceCanDrawThere) {
    struct Case {
        const char* name;
        bool ownFont;  // a core font of the test's own: the box certainly opens
        int signal;    // sent once the message is out (and the box, if any, is up)
    };
    for (const Case c : {Case{"machine's fonts", false, SIGINT}, Case{"own font, SIGINT", true, SIGINT},
                         Case{"own font, SIGTERM", true, SIGTERM}}) {
        SCOPED_TRACE(c.name);
        ShowFolder show;
        if (c.ownFont) writeCoreFont(show / "fonts");
        XServer server({"1024x768x8"}, c.ownFont ? (show / "fonts").string() : "");
        if (!server.ok()) GTEST_SKIP() << server.failure();
        show.script("setendtime(1)\n");
        Process demo(show.path(), {demoProgram()}, {server.displayEnv(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"});
        const std::string text = "Could not find any compatible Direct3D\ndevices.";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (demo.running() && demo.errorSoFar().find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(demo.errorSoFar().find(text), std::string::npos) << demo.errorSoFar();
        // Without core fonts the player ends by itself; with them a box opens and waits.
        bool box = false;
        while (demo.running() && !box && std::chrono::steady_clock::now() < deadline) {
            box = server.showsWindow(kTitle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (c.ownFont) {
            ASSERT_TRUE(box) << "no message box opened\n" << demo.errorSoFar();
        }
        if (box) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_TRUE(demo.running()) << "the box closed by itself";
            c.signal == SIGINT ? demo.interrupt() : demo.terminate();
        }
        ASSERT_TRUE(demo.waitFor(20)) << "the player did not end";
        const RunResult r = demo.result();
        EXPECT_EQ(r.exitCode, 255);
        const size_t at = r.err.find(text);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(text, at + 1), std::string::npos) << "reported once: " << r.err;
        EXPECT_FALSE(server.showsWindow(kTitle)) << "the box outlived the player";
    }
}

}  // namespace
}  // namespace player
