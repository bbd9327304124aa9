#include "music/music.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/audio/bass.h"
#include "resources/data/data_access.h"
#include "tests/audio/tone_files.h"

namespace {

struct PositionCase {
    const char* name;
    DWORD length, frequency, flags;
    float seconds;
    DWORD expected;
};

const PositionCase kPositions[] = {
    // 10.5 s of 16-bit stereo: 10 whole seconds, so the rate is 185220 rather than 176400.
    {"stereo_10_5s", 1852200, 44100, 0, 2.0f, 370440},
    {"stereo_exactly_3s", 529200, 44100, 0, 1.5f, 264600},
    // 8-bit mono, 65 whole seconds: rate 22065.
    {"mono_8bit_65s", 1434250, 22050, BASS_SAMPLE_MONO | BASS_SAMPLE_8BITS, 10.0f, 220650},
    {"mono_16bit", 441000 + 1000, 22050, BASS_SAMPLE_MONO, 1.0f, 44100 + 100},
    {"time_zero", 1852200, 44100, 0, 0.0f, 0},
    {"fraction_truncated", 529200, 44100, 0, 0.00001f, 1},
    // Shorter than one second: the exact byte rate.
    {"half_second_stream", 88200, 44100, 0, 0.25f, 44100},
    {"negative_time", 1852200, 44100, 0, -3.0f, 0},
    {"no_rate", 1000, 0, 0, 1.0f, 0},
    {"huge_time", 1852200, 44100, 0, 1e9f, 0xFFFFFFFFu},
    // Times that are not finite never reach the conversion to a byte position.
    {"nan_time", 1852200, 44100, 0, std::numeric_limits<float>::quiet_NaN(), 0},
    {"infinite_time", 1852200, 44100, 0, std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
    {"minus_infinite_time", 1852200, 44100, 0, -std::numeric_limits<float>::infinity(), 0},
};

TEST(MusicStartPosition, FollowsTheWholeSecondByteRate) {
    for (const PositionCase& c : kPositions)
        EXPECT_EQ(musicStartPosition(c.length, c.frequency, c.flags, c.seconds), c.expected) << c.name;
}

class MusicTest : public ::testing::Test {
protected:
    void TearDown() override { music_.free(); }
    Music music_;
    DataSource data_{DataSource::Kind::Folder};
    std::string writePattern(const char* name, std::uint64_t frames) {
        std::string path = tone::scratchPath(name);
        EXPECT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(frames)));
        return path;
    }
};

// 2.5 s: two whole seconds, so one second of show time is 1.25 s into the music, and the
// stream wraps to its first frame at its end.
TEST_F(MusicTest, PlaysFromTheComputedBytePositionLoopingAndStops) {
    tone::DiskCapture capture("music.raw");
    music_.init(nullptr);
    ASSERT_TRUE(music_.ready());
    const std::uint64_t frames = 110250;
    music_.load(data_, writePattern("music.wav", frames).c_str());
    ASSERT_NE(music_.stream(), 0u);
    std::vector<std::int16_t> offline(2 * frames);
    ASSERT_EQ(music_.renderFrom(1.0f, 0.0, offline.data(), frames), frames);
    music_.playFrom(1.0f);
    capture.waitForSound(frames);
    music_.stop();
    const std::uint64_t stoppedAt = capture.samples().size() / 2;
    capture.waitForFrames(stoppedAt + 8192);
    music_.free();

    std::vector<std::int16_t> out = capture.samples();
    std::int64_t first = tone::firstSoundingFrame(out);
    ASSERT_GE(first, 0);
    ASSERT_GE(out.size() / 2, first + frames);
    const std::uint64_t start = 220500 / 4;
    for (std::uint64_t i = 0; i < frames; ++i) {
        std::uint64_t at = first + i;
        ASSERT_EQ(tone::patternFrame(out[2 * at], out[2 * at + 1]),
                  static_cast<std::int64_t>((start + i) % frames))
            << "output frame " << i;
        ASSERT_EQ(offline[2 * i], out[2 * at]) << "offline frame " << i;
        ASSERT_EQ(offline[2 * i + 1], out[2 * at + 1]) << "offline frame " << i;
    }
    for (size_t i = out.size() - 4096 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "after stop";
}

// Rendering a later moment of a playback: the start position by the player's byte rate,
// then the elapsed time at the stream's own rate, wrapping at the stream's end.
TEST_F(MusicTest, RenderingAfterAnElapsedTimeContinuesFromTheStartPosition) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    music_.init(nullptr);
    ASSERT_TRUE(music_.ready());
    const std::uint64_t frames = 110250;  // 2.5 s: show time 1.0 starts at frame 55125
    music_.load(data_, writePattern("elapsed.wav", frames).c_str());
    ASSERT_NE(music_.stream(), 0u);
    struct Case {
        const char* name;
        double elapsed;
        std::int64_t firstFrame;
    };
    const Case cases[] = {
        {"none", 0.0, 55125},
        {"one_second", 1.0, 55125 + 44100},
        {"past_the_end_wraps", 2.0, (55125 + 88200) % 110250},
        {"negative_is_none", -3.0, 55125},
        // Whole passes however many (2.5 s x 2^60, past any integer's range) add nothing.
        {"huge_whole_passes", 2.5 * 1152921504606846976.0, 55125},
        {"nan_is_none", std::numeric_limits<double>::quiet_NaN(), 55125},
        {"infinite_is_none", std::numeric_limits<double>::infinity(), 55125},
    };
    std::vector<std::int16_t> out(2 * 16);
    for (const Case& c : cases) {
        ASSERT_EQ(music_.renderFrom(1.0f, c.elapsed, out.data(), 16), 16u) << c.name;
        EXPECT_EQ(tone::patternFrame(out[0], out[1]), c.firstFrame) << c.name;
        EXPECT_EQ(tone::patternFrame(out[30], out[31]), (c.firstFrame + 15) % 110250) << c.name;
    }
    // Show time 2.4 is past the end by the whole-second rate: the stream refuses that position
    // and a fresh stream plays from its beginning, so the rendering does too.
    ASSERT_EQ(music_.renderFrom(2.4f, 0.0, out.data(), 16), 16u);
    EXPECT_EQ(tone::patternFrame(out[0], out[1]), 0);
}

struct EncodedCase {
    const char* name;
    const char* file;
    int format;
    int tolerance;  // frames: lossy coders blur the step and may delay it a little
};

// 3.5 s of a quiet tone that turns loud at 2.5 s. Three whole seconds make the byte rate
// L / 3, so show time 1.0 starts 1.1667 s in and the loud part follows 1.3333 s later
// (at the exact rate it would be 1.5 s).
TEST_F(MusicTest, EncodedStreamsStartWhereTheByteRateSays) {
    const EncodedCase cases[] = {
        {"flac", "step.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 30},
        {"vorbis", "step.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 600},
        {"mp3", "step.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1500},
    };
    for (const EncodedCase& c : cases) {
        SCOPED_TRACE(c.name);
        tone::DiskCapture capture(std::string(c.name) + ".raw");
        music_.init(nullptr);
        ASSERT_TRUE(music_.ready());
        std::vector<std::int16_t> samples = tone::sine(154350, 2, 44100, 441, 1000);
        std::vector<std::int16_t> loud = tone::sine(154350, 2, 44100, 441, 20000);
        std::copy(loud.begin() + 2 * 110250, loud.end(), samples.begin() + 2 * 110250);
        std::string path = tone::scratchPath(c.file);
        ASSERT_TRUE(tone::writeSoundFile(path, c.format, 44100, 2, samples));
        music_.load(data_, path.c_str());
        ASSERT_NE(music_.stream(), 0u);
        music_.playFrom(1.0f);
        capture.waitForSound(70000);
        music_.free();

        std::vector<std::int16_t> out = capture.samples();
        std::int64_t first = tone::firstSoundingFrame(out);
        ASSERT_GE(first, 0);
        std::int64_t step = -1;
        for (size_t f = first; f < out.size() / 2 && step < 0; ++f)
            if (std::abs(out[2 * f]) > 10000) step = static_cast<std::int64_t>(f);
        ASSERT_GE(step, 0);
        EXPECT_NEAR(step - first, 58800, c.tolerance);
    }
}

TEST_F(MusicTest, WithoutAnAudioDeviceEverythingIsANoOp) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    music_.init(nullptr);
    EXPECT_FALSE(music_.ready());
    const DWORD before = music_.stream();
    music_.load(data_, writePattern("unused.wav", 1000).c_str());
    EXPECT_EQ(music_.stream(), before);
    music_.playFrom(1.0f);
    music_.stop();
}

TEST_F(MusicTest, TheLatestLoadDecidesEvenWhenItFails) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    music_.init(nullptr);
    ASSERT_TRUE(music_.ready());
    std::string a = writePattern("a.wav", 4410), b = writePattern("b.wav", 8820);
    music_.load(data_, a.c_str());
    const DWORD first = music_.stream();
    music_.load(data_, b.c_str());
    const DWORD second = music_.stream();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(BASS_StreamGetLength(second), 8820u * 4);
    music_.playFrom(0.0f);
    EXPECT_TRUE(BASS_ChannelIsPlaying(second));
    EXPECT_FALSE(BASS_ChannelIsPlaying(first));
    music_.stop();
    EXPECT_FALSE(BASS_ChannelIsPlaying(second));

    music_.load(data_, "missing.ogg");
    EXPECT_EQ(music_.stream(), 0u);
    music_.playFrom(0.0f);  // no stream: nothing starts
    EXPECT_FALSE(BASS_ChannelIsPlaying(first));
    EXPECT_FALSE(BASS_ChannelIsPlaying(second));
}

// A show reloaded during development loads its music again on every run: the library must
// hold one stream however often that happens, and a replaced stream still playing must play
// on until it is stopped, and be freed then.
TEST_F(MusicTest, ReplacedStreamsAreFreedOnceNothingPlaysThem) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    music_.init(nullptr);
    ASSERT_TRUE(music_.ready());
    const std::string path = writePattern("reloaded.wav", 4410);
    for (int i = 0; i < 200; ++i) music_.load(data_, path.c_str());
    EXPECT_EQ(audioStreamCount(), 1u);

    music_.playFrom(0.0f);
    const DWORD playing = music_.stream();
    music_.load(data_, path.c_str());
    EXPECT_EQ(audioStreamCount(), 2u);
    EXPECT_TRUE(BASS_ChannelIsPlaying(playing));
    EXPECT_TRUE(BASS_ChannelStop(playing));
    EXPECT_EQ(audioStreamCount(), 1u);
    EXPECT_FALSE(BASS_ChannelIsPlaying(playing));
    EXPECT_EQ(BASS_StreamGetLength(playing), 0xFFFFFFFFu);  // the handle names nothing now
    EXPECT_EQ(BASS_StreamGetLength(music_.stream()), 4410u * 4);

    music_.load(data_, "missing.ogg");  // the failed load leaves no stream, and frees the last one
    EXPECT_EQ(audioStreamCount(), 0u);
}

}  // namespace

namespace {

// Zero crossings of the left channel over `frames` frames from `from`, as a frequency.
double frequencyAt(const std::vector<std::int16_t>& s, std::size_t from, std::size_t frames) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < from + frames && i < s.size() / 2; ++i)
        if ((s[2 * i - 2] < 0) != (s[2 * i] < 0)) ++crossings;
    return crossings / 2.0 / (double(frames) / 44100);
}

}  // namespace

// Recorded from the device at each speed: a music of 440 Hz and 660 Hz a second each, in
// turn, keeps its pitches, and its first change comes 1 / speed seconds after the start.
TEST_F(MusicTest, SlowerSpeedsKeepThePitchAndAdvanceAtTheSpeed) {
    std::vector<std::int16_t> music;
    for (int second = 0; second < 4; ++second) {
        const std::vector<std::int16_t> s = tone::sine(44100, 2, 44100, second % 2 ? 660 : 440, 12000);
        music.insert(music.end(), s.begin(), s.end());
    }
    const std::string path = tone::scratchPath("pitches.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, music));
    for (const float speed : {1.0f, 0.5f, 0.25f, 0.125f}) {
        SCOPED_TRACE(speed);
        tone::DiskCapture capture("pitches.raw");
        // Paced at about 2.3 times real time, which the stretcher keeps up with on a busy
        // machine too.
        setenv("SDL_DISKAUDIODELAY", "20", 1);
        music_.init(nullptr);
        ASSERT_TRUE(music_.ready());
        music_.load(data_, path.c_str());
        ASSERT_TRUE(music_.playFrom(0.0f, speed));
        const std::size_t second = std::size_t(44100 / speed);  // output frames of a music second
        capture.waitForSound(second + second / 2);
        // What the show clock follows: the music time heard, the output so far times the
        // speed (within the buffer the device plays).
        double before = 0, after = 0, rate = 0;
        ASSERT_TRUE(music_.heard(before, rate));
        const std::vector<std::int16_t> s = capture.samples();
        ASSERT_TRUE(music_.heard(after, rate));
        music_.free();
        const std::int64_t first = tone::firstSoundingFrame(s);
        ASSERT_GE(first, 0);
        // (Should the decoder fall behind, the device plays silence, which is no music.)
        std::size_t sounding = 0;
        for (std::size_t i = std::size_t(first); i < s.size() / 2; ++i) sounding += s[2 * i] != 0 || s[2 * i + 1] != 0;
        const double written = double(sounding) * speed / 44100;
        EXPECT_GE(written, before - 0.001);
        EXPECT_LE(written, after + 2048.0 * speed / 44100 + 0.001);
        ASSERT_GE(s.size() / 2, first + second + second / 2);
        const std::size_t window = 4410;
        // Inside each music second: its pitch.
        for (int k = 0; k < 2; ++k) {
            const double expected = k % 2 ? 660 : 440;
            for (const double at : k == 0 ? std::vector<double>{0.2, 0.5, 0.8} : std::vector<double>{0.2})
                EXPECT_NEAR(frequencyAt(s, std::size_t(first) + std::size_t((k + at) * second) - window / 2, window),
                            expected, expected * 0.02)
                    << "music second " << k << " at " << at;
        }
        // Where the pitch changes: 1 / speed seconds after the start, within 20 ms of music
        // (the stretcher spreads a change over more output the slower it plays).
        std::size_t change = 0;
        for (std::size_t at = std::size_t(first) + second / 2; at < std::size_t(first) + 3 * second / 2; at += 441)
            if (frequencyAt(s, at, 882) > 550) {
                change = at;
                break;
            }
        EXPECT_NEAR(double(change) - double(first), double(second), 0.02 * double(second));
    }
}

// Scrubbing: a grain at a music time sounds once, 40 to 80 ms long, at the pitch of the music
// there, rising from silence and falling back to it; the next grain plays the next place.
TEST_F(MusicTest, GrainsSoundTheMusicAtThePlayheadBriefly) {
    std::vector<std::int16_t> music;
    for (int second = 0; second < 2; ++second) {
        const std::vector<std::int16_t> s = tone::sine(44100, 2, 44100, second ? 660 : 440, 12000);
        music.insert(music.end(), s.begin(), s.end());
    }
    const std::string path = tone::scratchPath("grains.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, music));
    tone::DiskCapture capture("grains.raw");
    music_.init(nullptr);
    ASSERT_TRUE(music_.ready());
    music_.load(data_, path.c_str());
    struct Burst {
        std::size_t from = 0, to = 0;  // sounding frames [from, to)
    };
    const auto burstAfter = [](const std::vector<std::int16_t>& s, std::size_t from) {
        Burst b;
        std::size_t i = from;
        while (i < s.size() / 2 && s[2 * i] == 0) ++i;
        b.from = i;
        // Ends at the first 100 silent frames in a row.
        std::size_t quiet = 0;
        for (; i < s.size() / 2 && quiet < 100; ++i) quiet = s[2 * i] == 0 ? quiet + 1 : 0;
        b.to = i - quiet;
        return b;
    };
    std::size_t searchFrom = 0;
    for (const auto& [seconds, hz] : {std::pair{1.5f, 660.0}, std::pair{0.5f, 440.0}}) {
        SCOPED_TRACE(seconds);
        capture.waitForFrames(searchFrom + 8192);
        searchFrom = capture.samples().size() / 2;
        music_.grainAt(seconds);
        capture.waitForFrames(searchFrom + 16384);
        const std::vector<std::int16_t> s = capture.samples();
        const Burst b = burstAfter(s, searchFrom);
        ASSERT_LT(b.from, s.size() / 2) << "no grain";
        const double length = double(b.to - b.from) / 44100;
        EXPECT_GE(length, 0.04);
        EXPECT_LE(length, 0.08);
        EXPECT_NEAR(frequencyAt(s, b.from, b.to - b.from), hz, hz * 0.05);
        const auto peak = [&](std::size_t from, std::size_t to) {
            int most = 0;
            for (std::size_t i = from; i < to; ++i) most = std::max(most, std::abs(int(s[2 * i])));
            return most;
        };
        const std::size_t n = b.to - b.from;
        EXPECT_GT(peak(b.from + n * 2 / 5, b.from + n * 3 / 5), 11000);
        EXPECT_LT(peak(b.from, b.from + n / 20), 1500) << "the grain does not rise from silence";
        EXPECT_LT(peak(b.to - n / 20, b.to), 1500) << "the grain does not fall back to silence";
        EXPECT_EQ(burstAfter(s, b.to).from, s.size() / 2) << "more than one grain";
        searchFrom = s.size() / 2;
    }
}
