// The player in a real window on a private X server, driven by key presses: Space pauses
// and silences the show and Space again restarts it from its start time with the edited
// script; P, Home, the arrows, Page Up and Page Down, the loop keys and the speed move the
// show and the music follows; Esc and Alt+F4 close with exit 0; Alt+Enter twice goes through the device reset
// and back; the set-up dialog is answered with Enter or Esc. The screen is read from the
// server's frame buffer file, the sound from SDL's disk audio output.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"
#include "tools/demo-capture/wav_writer.h"

namespace player {
namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
const char* const kTitle = "Talvor Application";

class PlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<XServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
    }

    // Starts the player in the show folder and waits for its window.
    void start(const EnvChanges& extra = {}) {
        EnvChanges env{server_->displayEnv(), "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
        env.insert(env.end(), extra.begin(), extra.end());
        player_ = std::make_unique<Process>(show_.path(), std::vector<std::string>{demoProgram()}, env);
        window_ = server_->waitForWindow(kTitle, 15);
        ASSERT_FALSE(window_.empty()) << "no window\n" << player_->outputSoFar();
    }
    // The window's client area as it is on the screen now.
    Picture shot() const { return server_->screen().crop(server_->windowBox(window_)); }
    // Polls the screen until `done` holds for the window's picture; the last picture.
    Picture waitForPicture(const std::function<bool(const Picture&)>& done, double seconds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        Picture p;
        do {
            p = shot();
            if (p.valid() && done(p)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (std::chrono::steady_clock::now() < deadline);
        return p;
    }
    void key(const char* chord) { ASSERT_TRUE(server_->key(window_, chord)) << chord; }
    RunResult waitForEnd(double seconds) {
        EXPECT_TRUE(player_->waitFor(seconds)) << "the player did not end";
        return player_->result();
    }

    static std::unique_ptr<XServer> server_;
    ShowFolder show_;
    std::unique_ptr<Process> player_;
    std::string window_;
};

std::unique_ptr<XServer> PlayerWindow::server_;

bool background(const Picture& p, std::uint32_t colour) { return p.valid() && near(p.at(600, 400), colour); }
bool square(const Picture& p) { return p.valid() && near(p.at(320, 240), kGreen); }

// Clear colour `r, g, b`; a green 64 x 64 square in the middle from show time 10 to 11.5;
// the show starts at 10.
std::string showScript(const char* clear) {
    return std::string("setstarttime(10) setendtime(60) setclearcolor(") + clear + ", 255) "
           "loadmusic(\"ramp.wav\") setmusicstarttime(0.5) l = layer(0) start(10, l) stop(11.5, l) "
           "setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 0, 255, 0, 255)\n";
}

// Interleaved stereo samples written by SDL's disk audio output so far.
std::vector<std::int16_t> audioSamples(const ShowFolder& show) {
    const std::string bytes = show.read("audio.raw");
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}
// Are the last `frames` frames all zero?
bool silentTail(const std::vector<std::int16_t>& s, std::size_t frames) {
    if (s.size() < frames * 2) return false;
    for (std::size_t i = s.size() - frames * 2; i < s.size(); ++i)
        if (s[i] != 0) return false;
    return true;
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
    EXPECT_TRUE(silentTail(audioSamples(show_), 8820)) << "music at half speed";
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

// --- Page Up / Page Down and the loop, with a show whose picture and music name their time ---

// 40 s of stereo 44100 Hz whose frames name their own position: left = frame % 30000,
// right = frame / 30000. A whole number of seconds, so the player's byte rate is the exact
// 176400 and music second S starts at frame 44100 x S.
void writeCounter(const fs::path& path) {
    std::vector<std::int16_t> counter(40 * 44100 * 2);
    for (std::size_t f = 0; f < counter.size() / 2; ++f) {
        counter[f * 2] = std::int16_t(f % 30000);
        counter[f * 2 + 1] = std::int16_t(f / 30000);
    }
    ASSERT_TRUE(writeWav(path.string(), counter.data(), std::uint32_t(counter.size() / 2), 2, 44100));
}
constexpr double kCounterMusicStart = 3;  // setmusicstarttime
long counterFrame(double musicSeconds) { return long(musicSeconds * 44100); }

// The show runs 10 to 60 s with the music at 3 s; a red 16 x 16 square at y 300 moves 10
// pixels a second (its centre at x = 10 x show time).
const char* const kClockShow =
    "setstarttime(10) setendtime(60) setclearcolor(0, 0, 255, 255) loadmusic(\"counter.wav\") "
    "setmusicstarttime(3) l = layer(0) start(0, l) setimagescale(0, l, 0.0625, 0.0625) "
    "setimagecolor(0, l, 255, 0, 0, 255) setimagepos(0, l, 0, 300) setimagepos(64, l, 640, 300)\n";

// The show time the picture shows; NaN unless the whole square is on it.
double shownTime(const Picture& p) {
    if (!p.valid()) return std::nan("");
    const Box b = p.bounds(nearTo(kRed, 0x30));
    if (std::abs(b.x1 - b.x0 - 16) > 1 || std::abs(b.y1 - b.y0 - 16) > 1 || std::abs(b.y0 - 292) > 2)
        return std::nan("");
    return (b.x0 + b.x1) / 20.0;
}
auto showsTime(double t) {
    return [t](const Picture& p) { return std::abs(shownTime(p) - t) < 0.15; };
}

// Output frame `i` as a frame of the counter; -1 for silence.
long counterAt(const std::vector<std::int16_t>& s, std::size_t i) {
    if (s[i * 2] == 0 && s[i * 2 + 1] == 0) return -1;
    return long(s[i * 2 + 1]) * 30000 + s[i * 2];
}
// The first sounding output frame from `from` on, as a counter frame; -1 if none yet.
long firstCounterFrame(const std::vector<std::int16_t>& s, std::size_t from) {
    for (std::size_t i = from; i < s.size() / 2; ++i)
        if (counterAt(s, i) >= 0) return counterAt(s, i);
    return -1;
}
// The first place from output frame `from` on where the music does not go on from the
// sounding frame before it (silence between is skipped); none yet: {-1, -1}.
struct Jump {
    long from = -1, to = -1;
};
Jump firstJump(const std::vector<std::int16_t>& s, std::size_t from) {
    long before = -1;
    for (std::size_t i = from; i < s.size() / 2; ++i) {
        const long now = counterAt(s, i);
        if (now < 0) continue;
        if (before >= 0 && now != before + 1) return {before, now};
        before = now;
    }
    return {};
}

// For failure messages: the output from frame `from` on, as runs of consecutive counter frames.
std::string describeMusic(const std::vector<std::int16_t>& s, std::size_t from) {
    std::string runs = std::to_string(s.size() / 2) + " frames written, from " + std::to_string(from) + ":";
    long first = -2, last = -2;
    int count = 0;
    for (std::size_t i = from; i <= s.size() / 2 && count < 20; ++i) {
        const long now = i < s.size() / 2 ? counterAt(s, i) : -3;
        if (now == last + 1 || (now == -1 && last == -1)) {
            last = now;
            continue;
        }
        if (first != -2) runs += " [" + std::to_string(first) + ".." + std::to_string(last) + "]", ++count;
        first = last = now;
    }
    return runs;
}

class DevelopmentKeys : public PlayerWindow {
protected:
    void SetUp() override {
        PlayerWindow::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(writeCounter(show_ / "counter.wav"));
        show_.script(kClockShow);
        ASSERT_NO_FATAL_FAILURE(start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (show_ / "audio.raw").string()}));
        const Picture p = waitForPicture([](const Picture& q) { return shownTime(q) >= 10; }, 15);
        ASSERT_GE(shownTime(p), 10) << "the show did not start";
    }
    // Polls the music written so far until `found` holds for it; the last samples.
    std::vector<std::int16_t> waitForMusic(const std::function<bool(const std::vector<std::int16_t>&)>& found,
                                           double seconds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::vector<std::int16_t> s;
        do {
            s = audioSamples(show_);
            if (found(s)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (std::chrono::steady_clock::now() < deadline);
        return s;
    }
    // Paused, the music falls silent: the frames written so far, all of the show before.
    std::size_t silencedFrames() const {
        return waitForMusic([](const std::vector<std::int16_t>& s) { return silentTail(s, 4410); }, 10).size() / 2;
    }
    void seekWhilePaused(const char* chord, double expected) {
        key(chord);
        const Picture p = waitForPicture(showsTime(expected), 10);
        EXPECT_NEAR(shownTime(p), expected, 0.15) << chord << " did not show " << expected << " s";
    }
};

// Paused at 10 s (Home), Page Down twice shows 20 and 30 s; P plays the music from 3 + 30 s
// exactly. Then, running, Page Up goes 10 s back: the picture is 10 s earlier and the music
// plays from music start time + the show time it was sought to, which lies between the
// show times seen before the key - 10 and after it.
TEST_F(DevelopmentKeys, PageDownAndPageUpMoveTenSecondsAndTheMusicFollows) {
    key("p");
    ASSERT_NO_FATAL_FAILURE(seekWhilePaused("Home", 10));
    ASSERT_NO_FATAL_FAILURE(seekWhilePaused("Next", 20));
    ASSERT_NO_FATAL_FAILURE(seekWhilePaused("Next", 30));
    const std::size_t paused = silencedFrames();
    key("p");
    std::vector<std::int16_t> s = waitForMusic([&](const auto& q) { return firstCounterFrame(q, paused) >= 0; }, 10);
    EXPECT_EQ(firstCounterFrame(s, paused), counterFrame(kCounterMusicStart + 30)) << "the music did not follow";

    Picture p = waitForPicture([](const Picture& q) { return shownTime(q) > 30.3; }, 10);
    const double before = shownTime(p);
    ASSERT_GT(before, 30.3) << "the show did not play on after P";
    key("Prior");
    p = waitForPicture([&](const Picture& q) { return shownTime(q) < before - 5; }, 10);
    const double after = shownTime(p);
    ASSERT_LT(after, before - 5) << "Page Up did not go back";
    EXPECT_GE(after, before - 10.2) << "Page Up went back more than 10 s";
    // From the resumed music's start (after the silence of the pause) it runs on unbroken
    // up to Page Up's jump.
    s = waitForMusic([&](const auto& q) { return firstJump(q, paused).to >= 0; }, 10);
    const Jump jump = firstJump(s, paused);
    ASSERT_GE(jump.to, 0) << "the music did not follow Page Up: " << describeMusic(s, paused);
    EXPECT_GE(jump.to, counterFrame(kCounterMusicStart + before - 10 - 0.1)) << jump.from << " -> " << jump.to;
    EXPECT_LE(jump.to, counterFrame(kCounterMusicStart + after + 0.1)) << jump.from << " -> " << jump.to;
    key("Escape");
    EXPECT_EQ(waitForEnd(10).exitCode, 0);
}

// [ at 10 s and ] at 13 s (set while paused, so the times are exact), L on, back to 10 and
// play: the show runs to 13 s and no further, starts again at 10 s, and the music jumps from
// about 3 + 13 s back to exactly 3 + 10 s. L off: the show and the music play on past the end.
TEST_F(DevelopmentKeys, LoopKeysRepeatTheLoopUntilLSwitchesItOff) {
    key("p");
    ASSERT_NO_FATAL_FAILURE(seekWhilePaused("Home", 10));
    key("bracketleft");
    key("Right");
    key("Right");
    ASSERT_NO_FATAL_FAILURE(seekWhilePaused("Right", 13));
    key("bracketright");
    ASSERT_NO_FATAL_FAILURE(seekWhilePaused("Home", 10));
    key("l");
    const std::size_t paused = silencedFrames();
    key("p");

    // Seen late in the loop, then back at its start; never past its end.
    double latest = 0;
    bool late = false;
    Picture p = waitForPicture([&](const Picture& q) {
        const double t = shownTime(q);
        if (t > latest) latest = t;
        late = late || t > 12.3;
        return late && t < 11.5;
    }, 15);
    EXPECT_TRUE(late) << "the show never came near the loop's end";
    EXPECT_LT(shownTime(p), 11.5) << "the show did not jump back to the loop's start";
    EXPECT_LE(latest, 13.1) << "the show ran past the loop's end";
    std::vector<std::int16_t> s = waitForMusic([&](const auto& q) { return firstJump(q, paused).to >= 0; }, 10);
    EXPECT_EQ(firstCounterFrame(s, paused), counterFrame(kCounterMusicStart + 10));
    const Jump jump = firstJump(s, paused);
    EXPECT_EQ(jump.to, counterFrame(kCounterMusicStart + 10)) << "the music did not go back to the loop's start";
    EXPECT_GE(jump.from, counterFrame(kCounterMusicStart + 12)) << jump.from;
    EXPECT_LE(jump.from, counterFrame(kCounterMusicStart + 13.5)) << jump.from;

    const std::size_t looping = audioSamples(show_).size() / 2;
    key("l");
    p = waitForPicture([](const Picture& q) { return shownTime(q) > 14; }, 15);
    EXPECT_GT(shownTime(p), 14) << "the show did not play on with the loop off";
    const long past = counterFrame(kCounterMusicStart + 14);
    auto pastTheLoop = [&](const std::vector<std::int16_t>& q) {
        for (std::size_t i = looping; i < q.size() / 2; ++i)
            if (counterAt(q, i) >= past) return true;
        return false;
    };
    EXPECT_TRUE(pastTheLoop(waitForMusic(pastTheLoop, 10))) << "the music did not play on with the loop off";
    key("Escape");
    EXPECT_EQ(waitForEnd(10).exitCode, 0);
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
    EXPECT_TRUE(shot().px == p.px) << "the picture changed although the show never started";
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
TEST(PaletteDesktop, SaysNoDeviceCanDrawThere) {
    XServer server(8);
    if (!server.ok()) GTEST_SKIP() << server.failure();
    ShowFolder show;
    show.script("setendtime(1)\n");
    const RunResult r = runProgram(show.path(), {demoProgram()},
                                   {server.displayEnv(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 255);
    const std::string text = "Could not find any compatible Direct3D\ndevices.";
    const size_t at = r.err.find(text);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(text, at + 1), std::string::npos) << "reported once: " << r.err;
}

}  // namespace
}  // namespace player
