#include "platform/audio/bass.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "platform/audio/decode.h"
#include "tests/audio/tone_files.h"

namespace {

class AudioTest : public ::testing::Test {
protected:
    void TearDown() override { BASS_Free(); }
    // The driver variable must be set before BASS_Init, because SDL reads it when it opens audio.
    // A failed assertion here returns only from this helper, not from the test that called it.
    void initWith(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    }
};

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int rate;
    // Channel count written to the file; the stream may report fewer, since six channels are
    // expected to come out as two.
    int channels;
    // Selects the length check: within 5 percent when true, exact when false.
    bool lossy;
};

const FormatCase kFormats[] = {
    {"wav16_stereo_44100", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, false},
    {"wav_float_mono_8000", "b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, false},
    {"flac_mono_22050", "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, false},
    {"vorbis_stereo_48000", "d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, true},
    {"opus_mono_48000", "e.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, true},
    {"mp3_stereo_44100", "f.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, true},
    {"flac_6ch_44100_mixed_to_stereo", "g.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 6, false},
};

TEST_F(AudioTest, StreamsReportLengthRateAndChannelsOfTheDecodedFile) {
    initWith("dummy");
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        // One and a half seconds of sound, for example 12000 frames at 8000 Hz.
        const std::uint64_t frames = static_cast<std::uint64_t>(c.rate) * 3 / 2;
        std::string path = tone::scratchPath(c.file);
        if (!tone::writeSoundFile(path, c.format, c.rate, c.channels,
                                  tone::sine(frames, c.channels, c.rate, 440, 8000))) {
            // A format the local libsndfile cannot write counts as a failure, yet the remaining
            // formats still run.
            ADD_FAILURE() << "libsndfile cannot write " << c.name;
            continue;
        }
        HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_MP3_SETPOS);
        ASSERT_NE(s, 0u);
        DWORD freq = 0;
        EXPECT_TRUE(BASS_ChannelGetAttributes(s, &freq, nullptr, nullptr));
        EXPECT_EQ(freq, static_cast<DWORD>(c.rate));
        const DWORD channels = c.channels == 1 ? 1 : 2;
        // The 8-bit flag must be clear for float and compressed sources too, since streams are
        // 16-bit; the mono flag appears only for one channel.
        EXPECT_EQ(BASS_ChannelGetFlags(s) & (BASS_SAMPLE_MONO | BASS_SAMPLE_8BITS),
                  channels == 1 ? BASS_SAMPLE_MONO : 0u);
        EXPECT_TRUE(BASS_ChannelGetFlags(s) & BASS_MP3_SETPOS);
        // Two bytes per sample after decoding, whatever the file held. The six-channel case has
        // 66150 frames, so it expects 66150 * 2 * 2 = 264600 bytes.
        const double expected = static_cast<double>(frames * channels * 2);
        const DWORD length = BASS_StreamGetLength(s);
        EXPECT_EQ(length % (channels * 2), 0u);
        if (c.lossy)  // encoders pad to their own frame sizes
            EXPECT_NEAR(length, expected, expected * 0.05);
        else
            EXPECT_EQ(length, expected);
    }
}

TEST_F(AudioTest, UnreadableFilesGiveNoStreamAndHandleZeroIsRefused) {
    initWith("dummy");
    std::string text = tone::scratchPath("notes.txt");
    std::ofstream(text) << "not a sound file";
    std::string empty = tone::scratchPath("empty.wav");
    // The temporary creates a zero-byte file and closes it at once. Parentheses instead of braces
    // would declare a variable called empty.
    std::ofstream{empty};
    std::string dir = tone::scratchPath("");
    for (const std::string& p : {text, empty, dir, std::string("no/such/file.ogg")})
        EXPECT_EQ(BASS_StreamCreateFile(FALSE, p.c_str(), 0, 0, BASS_MP3_SETPOS), 0u) << p;
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, nullptr, 0, 0, 0), 0u);
    EXPECT_FALSE(BASS_ChannelSetPosition(0, 0));
    EXPECT_FALSE(BASS_StreamPlay(0, FALSE, BASS_SAMPLE_LOOP));
    EXPECT_FALSE(BASS_ChannelStop(0));
    EXPECT_EQ(BASS_ChannelSetSync(0, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, DWORD) {}, 0), 0u);
}

TEST_F(AudioTest, NoAudioDeviceMeansNoLibrary) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr));
    std::string path = tone::scratchPath("silent.wav");
    // The file is valid, so the refusal below comes from the failed initialisation and not from
    // its contents.
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(100)));
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u);
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Free());
}

// Opening fails without a message, also when the sound system itself has no card to open.
TEST_F(AudioTest, AFailedDeviceSaysNothing) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    const BOOL opened = BASS_Init(-1, 44100, 0, nullptr);
    // Capturing ends before the skip below can return, so stderr is restored on either path.
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (opened) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(said, "");
}

// Freed for the program's end, a playing stream falls silent at once and is gone, while the
// device stays open; the next BASS_Init closes it first, so a driver chosen then is the one
// that plays.
TEST_F(AudioTest, FreedForExitTheDeviceFallsSilentAndTheNextInitClosesIt) {
    tone::DiskCapture capture("exit.raw");
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    std::string path = tone::scratchPath("exit.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(44100)));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_StreamPlay(s, FALSE, BASS_SAMPLE_LOOP));
    capture.waitForSound(4096);
    ASSERT_TRUE(audioFreeForExit());
    const std::uint64_t freedAt = capture.samples().size() / 2;
    capture.waitForFrames(freedAt + 8192);
    EXPECT_EQ(audioStreamCount(), 0u);
    EXPECT_FALSE(BASS_ChannelIsPlaying(s));
    EXPECT_FALSE(BASS_Free());  // nothing open any more as far as the library goes
    const std::vector<std::int16_t> out = capture.samples();
    // The period being played when the free came may still sound; none after it.
    const std::size_t silentFrom = std::size_t(freedAt + 2048) * 2;
    ASSERT_GT(out.size(), silentFrom);
    EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(silentFrom), out.end(), [](std::int16_t v) { return v == 0; }));

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
}

// Global because the sync callback is a lambda without captures, and atomic because it may run on
// another thread than the test.
std::atomic<int> g_endSyncs{0};

// The device must play the stream's frames from the byte position on, wrap to frame 0 at
// the end, tell the end sync, and fall silent once stopped.
TEST_F(AudioTest, PlaysFromBytePositionLoopsAndStops) {
    tone::DiskCapture capture("loop.raw");
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    // More than 20000 frames, so the pattern's right channel changes too: frame 21000 is left
    // 1001, right -2.
    const std::uint64_t frames = 22050, startFrame = 10000;
    std::string path = tone::scratchPath("loop.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(frames)));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(s, 0u);
    g_endSyncs = 0;
    BASS_ChannelSetSync(s, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, DWORD) { ++g_endSyncs; }, 0);
    // Byte 40003 falls inside the four-byte frame 10000, which starts at 40000.
    EXPECT_TRUE(BASS_ChannelSetPosition(s, startFrame * 4 + 3));  // rounds down to the frame
    // The end itself is out of range, and the refused call must leave the earlier position in
    // place, as the comparison below starts at frame 10000.
    EXPECT_FALSE(BASS_ChannelSetPosition(s, frames * 4));
    ASSERT_TRUE(BASS_StreamPlay(s, FALSE, BASS_SAMPLE_LOOP));
    // From frame 10000 this covers 12050 frames to the end, one full pass of 22050 and 10000 more,
    // so the wrap is crossed twice.
    capture.waitForSound(2 * frames);
    EXPECT_TRUE(BASS_ChannelStop(s));
    const std::uint64_t stoppedAt = capture.samples().size() / 2;
    // Waits for 8192 frames but checks only the last 4096 for silence, leaving room for sound
    // already queued when the stop came.
    capture.waitForFrames(stoppedAt + 8192);
    BASS_Free();

    std::vector<std::int16_t> out = capture.samples();
    std::int64_t first = tone::firstSoundingFrame(out);
    ASSERT_GE(first, 0);
    ASSERT_GE(out.size() / 2, first + 2 * frames);
    std::uint64_t expect = startFrame;
    for (std::uint64_t i = 0; i < 2 * frames; ++i, expect = (expect + 1) % frames) {
        std::uint64_t at = first + i;
        ASSERT_EQ(tone::patternFrame(out[2 * at], out[2 * at + 1]), static_cast<std::int64_t>(expect))
            << "output frame " << i << " after the start";
    }
    EXPECT_GE(g_endSyncs.load(), 1);
    // The earlier size assertion keeps this unsigned subtraction from wrapping.
    for (size_t i = out.size() - 4096 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "after stop";
}

// A 22050 Hz mono stream that steps from a low level to a high one half a second in: started
// at a quarter second, the step must come a quarter second of output later.
TEST_F(AudioTest, ConvertedStreamsKeepTheirTiming) {
    tone::DiskCapture capture("mono.raw");
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    std::vector<std::int16_t> samples(22050, 20000);
    std::fill(samples.begin(), samples.begin() + 11025, 1000);
    std::string path = tone::scratchPath("step.flac");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, samples));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(s, 0u);
    // Lengths and positions count the source's bytes, 22050 mono frames of two bytes, not those of
    // the 44100 Hz stereo output.
    ASSERT_EQ(BASS_StreamGetLength(s), 44100u);
    BASS_ChannelSetPosition(s, 5512 * 2);
    BASS_StreamPlay(s, FALSE, 0);
    capture.waitForSound(2 * 22050);
    BASS_Free();

    std::vector<std::int16_t> out = capture.samples();
    std::int64_t first = tone::firstSoundingFrame(out);
    ASSERT_GE(first, 0);
    ASSERT_GE(out.size() / 2, first + 2 * 22050);
    std::int64_t step = -1;
    // The threshold of 10000 lies between the two levels, 1000 and 20000.
    for (size_t f = first; f < out.size() / 2; ++f)
        if (out[2 * f] > 10000) {
            step = static_cast<std::int64_t>(f);
            break;
        }
    ASSERT_GE(step, 0);
    // 5513 source frames become 11026 at twice the rate; the 24 frames of slack allow for
    // resampling at the edges.
    EXPECT_NEAR(step - first, (11025 - 5512) * 2, 24);
    EXPECT_NEAR(out[2 * (first + 100)], 1000, 50);
    EXPECT_EQ(out[2 * (step + 100)], out[2 * (step + 100) + 1]);  // mono on both sides
}

// Seeks while the stream plays: playback must jump from one run of consecutive frames
// straight to the next target, with no silent frame and no frame out of order between.
TEST_F(AudioTest, SeeksWhilePlayingNeitherFallSilentNorSkip) {
    tone::DiskCapture capture("seek.raw");
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    const std::uint64_t frames = 441000;  // 10 s, far more than the stream keeps decoded
    std::string path = tone::scratchPath("seek.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(frames)));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(s, 0u);
    const std::uint64_t targets[] = {1000, 300000, 5, 440990, 123457, 200000};
    ASSERT_TRUE(BASS_ChannelSetPosition(s, targets[0] * 4));
    ASSERT_TRUE(BASS_StreamPlay(s, FALSE, BASS_SAMPLE_LOOP));
    std::uint64_t heard = 0;
    for (std::size_t i = 1; i < std::size(targets); ++i) {
        heard += 20000;
        capture.waitForSound(heard);
        ASSERT_TRUE(BASS_ChannelSetPosition(s, targets[i] * 4));
    }
    capture.waitForSound(heard + 20000);
    BASS_Free();

    std::vector<std::int16_t> out = capture.samples();
    const std::int64_t first = tone::firstSoundingFrame(out);
    ASSERT_GE(first, 0);
    ASSERT_GE(out.size() / 2, first + heard + 20000);
    std::vector<std::int64_t> runStarts;
    std::int64_t expect = -1;
    for (std::uint64_t f = first; f < first + heard + 20000; ++f) {
        const std::int64_t got = tone::patternFrame(out[2 * f], out[2 * f + 1]);
        ASSERT_GE(got, 0) << "output frame " << f - first << " is no frame of the stream";
        if (got != expect) runStarts.push_back(got);
        expect = (got + 1) % static_cast<std::int64_t>(frames);
    }
    // The wrap from the last frame to the first (after 440990) is no seek: not a new run.
    ASSERT_EQ(runStarts.size(), std::size(targets));
    for (std::size_t i = 0; i < std::size(targets); ++i)
        EXPECT_EQ(runStarts[i], static_cast<std::int64_t>(targets[i])) << "seek " << i;
}

// An MP3 decoder seeking in its file gives silence for a while unless it starts a little
// earlier: after each seek the music must sound at once.
TEST_F(AudioTest, SeeksInAnMp3SoundAtOnce) {
    tone::DiskCapture capture("seek-mp3.raw");
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    std::string path = tone::scratchPath("seek.mp3");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2,
                                     tone::sine(441000, 2, 44100, 441, 12000)));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 100000 * 4));
    ASSERT_TRUE(BASS_StreamPlay(s, FALSE, BASS_SAMPLE_LOOP));
    std::uint64_t heard = 0;
    for (std::uint64_t target : {300000, 50000, 200000}) {
        heard += 15000;
        capture.waitForSound(heard);
        ASSERT_TRUE(BASS_ChannelSetPosition(s, target * 4));
    }
    capture.waitForSound(heard + 15000);
    BASS_Free();

    std::vector<std::int16_t> out = capture.samples();
    const std::int64_t first = tone::firstSoundingFrame(out);
    ASSERT_GE(first, 0);
    ASSERT_GE(out.size() / 2, first + heard + 15000);
    int silent = 0, longest = 0;
    for (std::uint64_t f = first; f < first + heard + 15000; ++f) {
        silent = std::abs(out[2 * f]) < 64 && std::abs(out[2 * f + 1]) < 64 ? silent + 1 : 0;
        longest = std::max(longest, silent);
    }
    EXPECT_LT(longest, 16) << "frames of silence in a row";
}

// The bytes of a sound from memory, or from a window of a larger file, play as the file does.
TEST_F(AudioTest, StreamsFromMemoryAndFromAWindowOfAFile) {
    initWith("dummy");
    const std::uint64_t frames = 3000;
    std::string path = tone::scratchPath("window.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(frames)));
    std::ifstream in(path, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string padded = std::string(100, 'x') + wav + std::string(50, 'y');
    std::string packed = tone::scratchPath("packed.bin");
    std::ofstream(packed, std::ios::binary) << padded;
    struct Case {
        const char* name;
        HSTREAM stream;
    };
    const Case cases[] = {
        {"memory", BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0)},
        {"memory_offset", BASS_StreamCreateFile(TRUE, padded.data(), 100, static_cast<DWORD>(wav.size()), 0)},
        {"file_window", BASS_StreamCreateFile(FALSE, packed.c_str(), 100, static_cast<DWORD>(wav.size()), 0)},
    };
    std::vector<std::int16_t> out(2 * 4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.stream, 0u);
        EXPECT_EQ(BASS_StreamGetLength(c.stream), frames * 4);
        ASSERT_EQ(audioRenderStream(c.stream, 2500 * 4, out.data(), 4000), 4000u);
        for (std::uint64_t i = 0; i < 4000; ++i)
            ASSERT_EQ(tone::patternFrame(out[2 * i], out[2 * i + 1]), static_cast<std::int64_t>((2500 + i) % frames)) << i;
    }
    EXPECT_EQ(BASS_StreamCreateFile(TRUE, wav.data(), 0, 0, 0), 0u);  // memory of no length
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, packed.c_str(), 100, static_cast<DWORD>(padded.size()), 0), 0u);
    BASS_Free();  // the streams read the memory until they are gone
}

// A music file cut short while its stream is open (an editor writing it in place) plays
// silence where its samples are gone, and the stream goes on looping.
TEST_F(AudioTest, AFileCutShortUnderAnOpenStreamGivesSilence) {
    initWith("dummy");
    const std::uint64_t frames = 100000;
    std::string path = tone::scratchPath("cut.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(frames)));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(s, 0u);
    std::filesystem::resize_file(path, 44 + 4 * 1000);  // the header and 1000 frames
    std::vector<std::int16_t> out(2 * 2 * frames);
    ASSERT_EQ(audioRenderStream(s, 500 * 4, out.data(), 2 * frames), 2 * frames);
    for (std::uint64_t i = 0; i < 2 * frames; ++i) {
        const std::uint64_t at = (500 + i) % frames;
        if (at < 1000)
            ASSERT_EQ(tone::patternFrame(out[2 * i], out[2 * i + 1]), static_cast<std::int64_t>(at)) << i;
        else
            ASSERT_EQ(out[2 * i] | out[2 * i + 1], 0) << i;
    }
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 50000 * 4));  // the playing stream's decoder too
    ASSERT_TRUE(BASS_StreamPlay(s, FALSE, BASS_SAMPLE_LOOP));
}

TEST_F(AudioTest, OfflineRenderingMatchesWhatThePositionPlays) {
    initWith("dummy");
    const std::uint64_t frames = 5000;
    std::string path = tone::scratchPath("render.wav");
    ASSERT_TRUE(tone::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(frames)));
    HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(s, 0u);
    std::vector<std::int16_t> out(2 * 12000);
    // Renders without playing: from frame 4000 come 1000 frames to the end, two passes of 5000,
    // then 1000 more, ending on frame 999.
    ASSERT_EQ(audioRenderStream(s, 4000 * 4, out.data(), 12000), 12000u);
    for (std::uint64_t i = 0; i < 12000; ++i)
        ASSERT_EQ(tone::patternFrame(out[2 * i], out[2 * i + 1]), static_cast<std::int64_t>((4000 + i) % frames)) << i;
    // A start at the end of the stream, or a handle that was not handed out, renders zero frames.
    EXPECT_EQ(audioRenderStream(s, frames * 4, out.data(), 10), 0u);
    EXPECT_EQ(audioRenderStream(s + 100, 0, out.data(), 10), 0u);
}

}  // namespace
