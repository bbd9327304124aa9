// Page Up / Page Down and the loop keys through the player, with a show whose picture and
// music name their time: the square's place on the screen gives the show time, every frame
// of the music its own position, so each key's effect on both is read back.
#include <cmath>

#include "tests/player/player_window.h"
#include "tools/demo-capture/wav_writer.h"

namespace player {
namespace {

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

// Page Down past the end stops at the end time, paused, and the player stays; P plays on
// past the end, and the player closes as at a show's end.
TEST_F(DevelopmentKeys, PageDownPastTheEndHoldsThereAndPlayingOnCloses) {
    for (int i = 0; i < 6; ++i) key("Next");
    const Picture p = waitForPicture(showsTime(60), 10);
    EXPECT_NEAR(shownTime(p), 60, 0.15) << "the seek did not stop at the end";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(player_->running()) << "the seek closed the player";
    EXPECT_NEAR(shownTime(shot()), 60, 0.15) << "the show did not hold at the end";
    key("p");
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

}  // namespace
}  // namespace player
