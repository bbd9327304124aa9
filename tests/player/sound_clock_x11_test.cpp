// The show clock follows the sound the device plays. SDL's disk driver, paced at 20 ms for
// each 2048-frame buffer, plays about 2.3 times faster than real time: a show that kept the
// wall clock would fall behind its music by more than a second every second. The music's frames name their
// own position, the player logs each frame's show time (DEMO_FRAME_TIMES) with the steady
// clock's time, and the test watches the sound file grow on the same clock, so every frame's
// show time is compared with the music heard at that moment.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>

#include "tests/player/player_window.h"
#include "tools/demo-capture/wav_writer.h"

namespace player {
namespace {

// Longer than the show times the test plays at, so that every seek lands in the music (a
// show time past the music's end leaves the stream where it stands, with no time to follow).
constexpr int kMusicSeconds = 120;
constexpr double kMusicStart = 3;  // setmusicstarttime

// 120 s of stereo 44100 Hz whose frames name their own position: left = frame % 30000 + 1,
// right = frame / 30000 (never both zero, so silence is told apart).
void writeCounter(const fs::path& path) {
    std::vector<std::int16_t> counter(std::size_t(kMusicSeconds) * 44100 * 2);
    for (std::size_t f = 0; f < counter.size() / 2; ++f) {
        counter[f * 2] = std::int16_t(f % 30000 + 1);
        counter[f * 2 + 1] = std::int16_t(f / 30000);
    }
    ASSERT_TRUE(writeWav(path.string(), counter.data(), std::uint32_t(counter.size() / 2), 2, 44100));
}

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the sound file grew, on the steady clock: each growth is one buffer the device played.
struct Growth {
    std::int64_t at = 0;
    std::uint64_t frames = 0;  // in the file after it
};

class FileWatch {
public:
    explicit FileWatch(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
    ~FileWatch() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The growths with the times at which the device wrote them. A buffer reaches the file in
    // two writes (what the file's buffer held, then the rest), which a look may see apart:
    // such halves, less than a quarter of the device's period apart, are one growth, at the
    // first one's time. A look that came late (the test was not scheduled), seen by the next
    // one less than a period later, is moved back to a period before that one, as the device
    // writes at its own steady pace.
    std::vector<Growth> growths() const {
        if (seen_.size() < 3) return seen_;
        std::vector<std::int64_t> gaps;
        for (std::size_t i = 1; i < seen_.size(); ++i) gaps.push_back(seen_[i].at - seen_[i - 1].at);
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        const std::int64_t period = gaps[gaps.size() / 2];
        std::vector<Growth> whole;
        for (std::size_t i = 0; i < seen_.size(); ++i) {
            if (i + 1 < seen_.size() && seen_[i + 1].at - seen_[i].at < period / 4) {
                whole.push_back({seen_[i].at, seen_[i + 1].frames});
                ++i;
            } else {
                whole.push_back(seen_[i]);
            }
        }
        std::vector<Growth> g = whole;
        for (std::size_t i = 0; i + 1 < g.size(); ++i) g[i].at = std::min(whole[i].at, whole[i + 1].at - period);
        return g;
    }

private:
    void run() {
        std::uint64_t last = 0;
        while (!stop_) {
            struct stat s {};
            if (::stat(path_.c_str(), &s) == 0 && std::uint64_t(s.st_size) / 4 != last) {
                last = std::uint64_t(s.st_size) / 4;
                seen_.push_back({steadyNanoseconds(), last});
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    std::string path_;
    std::atomic<bool> stop_{false};
    std::vector<Growth> seen_;
    std::thread thread_;
};

struct Frame {
    std::int64_t at = 0;
    double showTime = 0, speed = 1;
    bool paused = false;
    unsigned changes = 0;  // seeks, speed changes, pauses so far
    bool playing() const { return speed == 1 && !paused; }
};

// The frame log read as it grows.
class FrameLog {
public:
    explicit FrameLog(fs::path path) : path_(std::move(path)) {}
    const std::vector<Frame>& read() {
        std::ifstream in(path_);
        in.seekg(offset_);
        std::string line;
        while (std::getline(in, line) && !in.eof()) {
            offset_ += std::streamoff(line.size() + 1);
            std::istringstream l(line);
            Frame f;
            int paused = 0;
            if (l >> f.at >> f.showTime >> f.speed >> paused >> f.changes) {
                f.paused = paused != 0;
                frames_.push_back(f);
            }
        }
        return frames_;
    }

private:
    fs::path path_;
    std::streamoff offset_ = 0;
    std::vector<Frame> frames_;
};

// The music heard at steady time `at`, in music seconds: the buffer written last before it,
// spread over the time until the next one; NaN where that is silence or nothing was written.
double heardAt(const std::vector<std::int16_t>& sound, const std::vector<Growth>& g, std::int64_t at) {
    const auto next = std::upper_bound(g.begin(), g.end(), at, [](std::int64_t t, const Growth& x) { return t < x.at; });
    if (next == g.begin() || next == g.end() || next - g.begin() < 2) return std::nan("");
    const Growth& written = *(next - 1);
    const std::uint64_t from = (next - 2)->frames;
    const double into = double(at - written.at) / double(next->at - written.at);
    const double frame = double(from) + into * double(written.frames - from);
    const std::size_t i = std::size_t(frame);
    if (i >= sound.size() / 2) return std::nan("");
    const int left = sound[i * 2], right = sound[i * 2 + 1];
    if (left <= 0 || right < 0) return std::nan("");
    return (double(right) * 30000 + left - 1 + (frame - double(i))) / 44100;
}

class SoundClock : public PlayerWindow {};

// Over ten minutes of show time at speed 1, with 100 seeks and 50 speed changes on the way,
// the frames' show times are within 5 ms of the music heard then (95 in 100 of them, half of
// them within 1 ms, once half a second of show time has passed after a change), the
// difference does not grow, the picture never steps back by itself, and the show ran at the
// device's pace, well ahead of the wall clock.
TEST_F(SoundClock, ShowTimeFollowsTheSoundPlayed) {
    ASSERT_NO_FATAL_FAILURE(writeCounter(show_ / "counter.wav"));
    show_.script("setstarttime(20) setendtime(5000) setclearcolor(0, 0, 255, 255) loadmusic(\"counter.wav\") "
                 "setmusicstarttime(3)\n");
    const fs::path sound = show_ / "audio.raw", log = show_ / "frames.txt";
    FileWatch watch(sound.string());
    const std::int64_t began = steadyNanoseconds();
    ASSERT_NO_FATAL_FAILURE(start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                                   "SDL_DISKAUDIODELAY=20", "DEMO_FRAME_TIMES=" + log.string()}));
    // A key every quarter second: Right, Left and a speed change in turn (half speed, then
    // back to 1 at the next) 150 times, and Home whenever the show nears the music's end,
    // until ten minutes of show time at speed 1 have passed.
    const char* const kEvents[] = {"Right", "Left", "minus", "Right", "Left", "equal"};
    FrameLog frameLog(log);
    double atSpeedOne = 0;
    std::size_t counted = 1, events = 0;
    for (int tick = 0; tick < 2000 && atSpeedOne < 600; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::vector<Frame>& frames = frameLog.read();
        for (; counted < frames.size(); ++counted)
            if (frames[counted].playing() && frames[counted].changes == frames[counted - 1].changes)
                atSpeedOne += frames[counted].showTime - frames[counted - 1].showTime;
        const char* next = nullptr;
        if (!frames.empty() && frames.back().showTime > kMusicSeconds - 20)
            next = "Home";
        else if (events < 150)
            next = kEvents[events++ % 6];
        if (next) {
            ASSERT_NO_FATAL_FAILURE(key(next));
        }
    }
    const double wallSeconds = double(steadyNanoseconds() - began) / 1e9;
    key("Escape");
    EXPECT_EQ(waitForEnd(10).exitCode, 0);
    watch.stop();
    ASSERT_GE(atSpeedOne, 600) << "the show did not play ten minutes at speed 1";

    const std::vector<Frame>& frames = frameLog.read();
    const std::vector<Growth> growths = watch.growths();
    const std::vector<std::int16_t> samples = audioSamples(show_);
    double worst = 0, worstAt = 0, settledFrom = 0;
    std::vector<double> errors;  // |music - show|, seconds
    std::size_t changes = 0, backwards = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const Frame &f = frames[i], &before = frames[i - 1];
        if (f.changes != before.changes) {
            ++changes;
            settledFrom = f.showTime + 0.5;
            continue;
        }
        if (f.showTime < before.showTime) ++backwards;
        // The first second, and half a second of show time after each change, settle.
        if (!f.playing() || f.showTime < settledFrom || f.at - frames[0].at < 1000000000) continue;
        const double heard = heardAt(samples, growths, f.at);
        if (std::isnan(heard)) continue;
        // Within one pass of the looping music.
        double d = std::fmod(heard - kMusicStart - f.showTime, kMusicSeconds);
        if (d > kMusicSeconds / 2.0) d -= kMusicSeconds;
        if (d < -kMusicSeconds / 2.0) d += kMusicSeconds;
        if (std::abs(d) > worst) worst = std::abs(d), worstAt = f.showTime;
        errors.push_back(std::abs(d));
    }
    ASSERT_GT(errors.size(), frames.size() / 2);
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    const auto percentile = [&](double p) { return sorted[std::size_t(p * double(sorted.size() - 1))] * 1000; };
    std::printf("%zu frames, %zu compared over %.1f s of show time at speed 1 in %.1f s; %zu changes; "
                "|music - show| median %.2f ms, 95th percentile %.2f ms, 99th %.2f ms, 99.9th %.2f ms, "
                "max %.2f ms (at show time %.2f)\n",
                frames.size(), errors.size(), atSpeedOne, wallSeconds, changes, percentile(0.5), percentile(0.95),
                percentile(0.99), percentile(0.999), sorted.back() * 1000, worstAt);
    EXPECT_EQ(events, 150u);
    EXPECT_GE(changes, 150u) << "the keys did not all reach the show";
    // The disk driver's pace on a busy machine (its sleeps overrun now and then) shakes what
    // the file shows by up to tens of ms for a moment, which the show meets again within a
    // fraction of a second; otherwise it stays with the sound, and the difference does not
    // grow.
    EXPECT_LE(percentile(0.5), 1.0);
    EXPECT_LE(percentile(0.95), 5.0);
    const std::size_t tenth = errors.size() / 10;
    const double firstTenth = std::accumulate(errors.begin(), errors.begin() + tenth, 0.0) / tenth;
    const double lastTenth = std::accumulate(errors.end() - tenth, errors.end(), 0.0) / tenth;
    EXPECT_LT(lastTenth, firstTenth + 0.001) << "the difference grew";
    EXPECT_EQ(backwards, 0u) << "the picture stepped back";
    EXPECT_GT(atSpeedOne / wallSeconds, 1.5) << "the show kept the wall clock, not the device's";
}

}  // namespace
}  // namespace player
