// demo-capture --video end to end: the file read back through FFmpeg's libraries has every
// frame at the capture's rate, the pictures of the PNG capture of the same show times, and
// the music from the first frame's show time on.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"
#include "tests/player/video_reader.h"
#include "tools/demo-capture/video_encoder.h"
#include "tools/demo-capture/wav_writer.h"

namespace player {
namespace {

// A white square tinted from red (0 s) through green (1 s) to blue (2 s) on a grey clear
// colour, and 3 s of music whose samples count up, so each one names its position.
void makeShow(const ShowFolder& show, bool music) {
    // ASSERT_TRUE returns from the enclosing function, which is why this helper returns void.
    ASSERT_TRUE(show.png("data/white.png", 64, 64, 0xFFFFFFFFu));
    std::string script =
        "setclearcolor(96, 96, 96, 255) setendtime(10)\n"
        "loadtexture(\"white.png\")\n"
        "l = layer(0, \"white.png\", 2, 1, 0) start(0, l) stop(10, l)\n"
        "setimagepos(0, l, 320, 240) setimagescale(0, l, 2, 2)\n"
        "setimagecolor(0, l, 255, 0, 0, 255) setimagecolor(1, l, 0, 255, 0, 255)\n"
        "setimagecolor(2, l, 0, 0, 255, 255)\n";
    if (music) {
        std::vector<std::int16_t> ramp(3 * 44100);
        // The ramp climbs from -10000 to 9999 and repeats every 20000 samples, so a sound shifted
        // by less than that gives different values.
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<std::int16_t>(i % 20000 - 10000);
        ASSERT_TRUE(writeWav((show / "data/ramp.wav").string(), ramp.data(),
                             static_cast<std::uint32_t>(ramp.size()), 1, 44100));
        // With the music starting at 0.25 s, a capture from 0.5 s begins inside the ramp and not
        // at its first sample.
        script += "loadmusic(\"data/ramp.wav\") setmusicstarttime(0.25)\n";
    }
    show.script(script);
}

// Turns 16-bit little-endian samples into floats in [-1, 1), the form the decoded video's samples
// are compared in. It skips a 44-byte header and ignores an odd last byte. The low byte is made
// unsigned first, since a negative char would overwrite the high bits in the OR. Bytes 00 C0 give
// -16384, so -0.5.
std::vector<float> wavSamples(const std::string& bytes) {
    std::vector<float> s;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(std::uint8_t(bytes[i]) | bytes[i + 1] << 8) / 32768.0f);
    return s;
}

struct ContainerCase {
    const char* file;
    const char* videoCodec;
    const char* audioCodec;
    bool losslessSound;  // the sound compares sample by sample
};

// Only FLAC returns the exact samples; AAC and Opus are lossy, so for them just the length of the
// sound is checked.
const ContainerCase kContainers[] = {
    {"show.mkv", "h264", "flac", true},
    {"show.mp4", "h264", "aac", false},
    {"show.webm", "vp9", "opus", false},
};

TEST(CaptureVideo, EveryFrameAtTheStepWithThePngPicturesAndTheMusicInSync) {
    ShowFolder show;
    makeShow(show, true);
    for (const ContainerCase& c : kContainers) {
        SCOPED_TRACE(c.file);
        show.remove("out");
        // 20 frames from 0.5 s at 10 fps, the end excluded (0.5 to 2.4 s); the PNG sequence
        // of the same run to compare with.
        const RunResult r = show.capture(std::string("--video ") + c.file +
                                         " --size 320x240 --fps 10 --from 0.5 --to 2.5 --no-overlay");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedVideo v = decodeVideo(show / c.file);
        ASSERT_EQ(v.error, "");
        EXPECT_EQ(v.videoCodec, c.videoCodec);
        EXPECT_EQ(v.audioCodec, c.audioCodec);
        EXPECT_EQ(v.width, 320);
        EXPECT_EQ(v.height, 240);
        EXPECT_TRUE(v.bt709);
        EXPECT_TRUE(v.limitedRange);
        EXPECT_DOUBLE_EQ(v.frameRate, 10.0);
        ASSERT_EQ(v.frames.size(), 20u);
        EXPECT_NEAR(v.duration, 2.0, 0.05);
        EXPECT_FALSE(fs::exists(show / "out/frame-000020.png")) << "the PNG files are the video's frames";
        for (int k : {0, 7, 19}) {
            char name[32];
            std::snprintf(name, sizeof name, "out/frame-%06d.png", k);
            const Picture png = loadPng(show / name);
            ASSERT_TRUE(png.valid()) << name;
            for (auto [x, y] : {std::pair{160, 120}, std::pair{20, 20}})
                EXPECT_TRUE(near(v.frames[k].at(x, y), png.at(x, y), 6))
                    << name << " at " << x << "," << y << ": video " << std::hex
                    << v.frames[k].at(x, y) << ", png " << png.at(x, y);
        }
        // The frames differ: red-green at 0.5 s, green-blue at 1.2 s, blue at 2.4 s.
        EXPECT_FALSE(near(v.frames[0].at(160, 120), v.frames[19].at(160, 120), 60));

        const std::vector<float> wav = wavSamples(show.read("out/music.wav"));
        ASSERT_EQ(wav.size(), 2u * 88200u);  // 20 frames at 10 fps
        if (c.losslessSound) {
            ASSERT_EQ(v.sampleRate, 44100);
            ASSERT_EQ(v.samples.size(), wav.size());
            for (std::size_t i : {0, 1, 2, 3, 1001, 88199 * 2})
                EXPECT_EQ(v.samples[i], wav[i]) << i;
        } else {
            // Lossy and (for Opus) at 48 kHz: as long as the pictures, within a codec frame.
            const double seconds = v.samples.size() / 2.0 / v.sampleRate;
            EXPECT_NEAR(seconds, 2.0, 0.03) << v.samples.size();
        }
    }
}

TEST(CaptureVideo, ShowWithoutMusicGivesVideoWithoutSound) {
    ShowFolder show;
    makeShow(show, false);
    const RunResult r = show.capture("--video v.mp4 --size 160x120 --fps 5 --to 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedVideo v = decodeVideo(show / "v.mp4");
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(v.audioCodec, "");
    EXPECT_EQ(v.frames.size(), 5u);  // 0 to 0.8 s: the video ends at 1 s
}

// A video lasts exactly its span: --from 0 --to 2 at 25 fps is 50 frames, 2.00 s (the PNG
// sequence keeps both ends: 51 files). An empty span is refused.
TEST(CaptureVideo, LastsExactlyItsSpan) {
    ShowFolder show;
    makeShow(show, false);
    RunResult r = show.capture("--video v.mkv --size 160x120 --fps 25 --from 0 --to 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedVideo v = decodeVideo(show / "v.mkv");
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(v.frames.size(), 50u);
    EXPECT_NEAR(v.duration, 2.0, 0.005);
    r = show.capture("--size 160x120 --fps 25 --from 0 --to 2 --no-overlay");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(show / "out/frame-000050.png"));
    EXPECT_FALSE(fs::exists(show / "out/frame-000051.png"));
    r = show.capture("--video e.mkv --size 160x120 --from 1 --to 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is empty"), std::string::npos) << r.err;
}

// A 16:9 video of the 4:3 show keeps its aspect: the show's picture 960 x 720 in the middle
// of 1280 x 720, black bars left and right; --stretch fills the frame.
TEST(CaptureVideo, AnotherAspectGetsBarsUnlessStretched) {
    ShowFolder show;
    makeShow(show, false);
    struct Case {
        const char* args;
        bool bars;
    };
    for (const Case c : {Case{"", true}, Case{" --stretch", false}}) {
        SCOPED_TRACE(c.args);
        const RunResult r = show.capture(std::string("--video v.webm --size 1280x720 --fps 5 --from 0 --to 0.2 --no-overlay") + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedVideo v = decodeVideo(show / "v.webm");
        ASSERT_EQ(v.error, "");
        ASSERT_EQ(v.frames.size(), 1u);
        const Picture& f = v.frames[0];
        ASSERT_EQ(f.width, 1280);
        // The clear colour (96, 96, 96) where the show draws; black bars outside 160..1120.
        for (int x : {60, 150, 1130, 1220})
            EXPECT_EQ(near(f.at(x, 360), 0x000000, 12), c.bars) << x << ": " << std::hex << f.at(x, 360);
        for (int x : {170, 1110}) EXPECT_TRUE(near(f.at(x, 360), 0x606060, 12)) << x << ": " << std::hex << f.at(x, 360);
        // The image (64 x 64 of the 640 x 480 screen at 0 s, white: the default keys come
        // first there) keeps its square shape, 1.5 times as large.
        const Box image = f.bounds(nearTo(0xFFFFFF, 40));
        ASSERT_FALSE(image.empty()) << "no image; at the middle: " << std::hex << f.at(640, 360);
        EXPECT_NEAR(image.x1 - image.x0, c.bars ? 96 : 128, 3);
        EXPECT_NEAR(image.y1 - image.y0, 96, 3);
    }
}

struct BadCase {
    const char* name;
    const char* args;
    const char* message;
};

// Messages are matched as substrings, so an entry may hold just the telling part of the error.
const BadCase kBad[] = {
    {"unknown_extension", "--video v.avi", "cannot tell the kind of video from the name v.avi: "
                                           "use .mp4, .mkv or .webm"},
    {"no_extension", "--video video", "cannot tell the kind of video from the name video"},
    {"unwritable", "--video no/such/folder/v.mp4", "cannot write no/such/folder/v.mp4"},
    {"odd_size", "--video v.mp4 --size 161x120", "--video needs an even width and height"},
    {"too_large", "--video v.mp4 --size 4096x2160", "--video is written at most 3840x2160"},
    {"crf_and_bitrate", "--video v.mp4 --crf 20 --bitrate 4M", "exclude each other"},
    {"bad_bitrate", "--video v.mp4 --bitrate fast", "--bitrate needs a rate such as 8M"},
    {"crf_without_video", "--crf 20", "--crf needs --video"},
    {"with_at", "--video v.mp4 --at 1", "does not go with --at"},
};

// All cases share one folder, which works because none may write a frame; one left by an earlier
// case would fail the later ones too.
TEST(CaptureVideo, BadOutputIsRefusedWithTheReason) {
    ShowFolder show;
    makeShow(show, false);
    for (const BadCase& c : kBad) {
        SCOPED_TRACE(c.name);
        const RunResult r = show.capture(c.args);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(show / "out/frame-000000.png"));
    }
}

// An encoder the installed libraries lack (named here, since Debian's have all of ours).
TEST(CaptureVideo, MissingEncoderIsNamedWithWhatNeedsIt) {
    // Drives VideoEncoder directly instead of running the program, so that encoder names no
    // library has can be put in its settings.
    ShowFolder show;
    struct Missing {
        const char* file;
        const char* video;
        const char* audio;
        const char* message;
    } cases[] = {
        {"v.mp4", "libno264", "", "the installed FFmpeg libraries have no libno264 encoder "
                                  "(H.264), which .mp4 videos need"},
        {"v.webm", "", "libnopus", "the installed FFmpeg libraries have no libnopus encoder "
                                   "(Opus), which .webm videos with music need"},
    };
    for (const Missing& c : cases) {
        SCOPED_TRACE(c.file);
        VideoSettings v;
        v.path = (show / c.file).string();
        v.width = 160;
        v.height = 120;
        v.audioRate = 44100;
        v.videoCodec = c.video;
        v.audioCodec = c.audio;
        VideoEncoder encoder;
        std::string error;
        EXPECT_FALSE(encoder.open(v, error));
        // The whole text is compared here, unlike the substring checks on the program's output.
        EXPECT_EQ(error, c.message);
        // A failed open must leave no file behind, not even an empty one.
        EXPECT_FALSE(fs::exists(show / c.file));
    }
}

TEST(CaptureVideo, InterruptedCaptureLeavesAPlayableFileOfTheWholeFrames) {
    ShowFolder show;
    makeShow(show, true);
    // Appended after the script's setendtime(10), so the later call moves the end past the 600 s
    // asked for and the capture is still busy when interrupted.
    show.script(show.read("data/script.lua") + "setendtime(1000)\n");
    Process p(show.path(),
              {captureProgram(), "--video", "v.mp4", "--size", "320x240", "--fps", "30", "--to",
               "600", "--no-overlay"},
              {});
    ASSERT_TRUE(p.started());
    // Once frames are being encoded (the file grows past its header), Ctrl+C.
    for (int i = 0; i < 500 && !(fs::exists(show / "v.mp4") && fs::file_size(show / "v.mp4") > 2000); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Sent even if the wait above ran out after its 500 rounds of 10 ms; the frame count below
    // then tells whether anything was encoded.
    p.interrupt();
    ASSERT_TRUE(p.waitFor(10));
    const RunResult r = p.result();
    EXPECT_EQ(r.exitCode, 1);
    // Stays 0 if the number cannot be parsed, which fails the check for at least one frame.
    unsigned frames = 0;
    const std::size_t at = r.err.find("stopped by SIGINT after ");
    // Must stop the test here, since the position is used as an offset into the text.
    ASSERT_NE(at, std::string::npos) << r.err;
    std::sscanf(r.err.c_str() + at, "stopped by SIGINT after %u frames", &frames);
    EXPECT_GT(frames, 0u);
    // A full run would be 600 * 30 + 1 = 18001 frames, so fewer proves that the interrupt cut it
    // short.
    EXPECT_LT(frames, 18001u);
    const DecodedVideo v = decodeVideo(show / "v.mp4");
    ASSERT_EQ(v.error, "");
    // The count the program reports must be what the file really holds.
    EXPECT_EQ(v.frames.size(), frames);
    // The sound has to end with the pictures, 90 frames needing 3.0 s, even when the capture has
    // outlasted the 3 s of music.
    EXPECT_NEAR(v.samples.size() / 2.0 / v.sampleRate, frames / 30.0, 0.03);
}

// A full disk, as a file size limit makes it: a video whose index cannot be written plays
// nowhere and is removed, as is a music.wav cut short; the tool says so and exits 1.
TEST(CaptureVideo, OutputsThatCannotBeCompletedAreRemoved) {
    ShowFolder show;
    makeShow(show, true);
    const struct {
        const char* name;
        const char* args;
        const char* file;
        const char* message;
    } cases[] = {
        {"mp4", "--video v.mp4 --size 320x240 --fps 10 --to 5", "v.mp4", "the unfinished v.mp4 was removed"},
        {"mkv", "--video v.mkv --size 320x240 --fps 10 --to 5", "v.mkv", "the unfinished v.mkv was removed"},
        {"wav", "--out out --size 100x100 --fps 2 --to 2", "out/music.wav",
         "cannot write out/music.wav (the unfinished file was removed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show.remove("out");
        std::vector<std::string> argv = {captureProgram()};
        for (const char* a = c.args; *a;) {
            const char* end = std::strchr(a, ' ');
            argv.emplace_back(a, end ? end : a + std::strlen(a));
            a = end ? end + 1 : a + std::strlen(a);
        }
        RunResult r;
        {
            // Inherited by the tool; this process writes nothing that large meanwhile.
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            const rlimit small{30000, old.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            r = runProgram(show.path(), argv, {}, 60);
            setrlimit(RLIMIT_FSIZE, &old);
        }
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(show / c.file));
    }
}

// The sound of a long span goes to the encoder a piece at a time: ten minutes of it take no
// more memory than four seconds (whole, they would be 106 MB of samples).
TEST(CaptureVideo, LongSpansTakeNoMoreMemoryThanShortOnes) {
    ShowFolder show;
    makeShow(show, true);
    show.script(show.read("data/script.lua") + "setendtime(1000)\n");
    auto peakKb = [&](const char* to) {
        const RunResult r = runProgram(show.path(),
                                       {captureProgram(), "--video", "v.mkv", "--size", "160x120",
                                        "--fps", "0.5", "--to", to, "--no-overlay"},
                                       {}, 120);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far: the short run goes first
        return usage.ru_maxrss;
    };
    const long shortKb = peakKb("4");
    const long longKb = peakKb("600");
    EXPECT_LT(longKb - shortKb, 40 * 1024) << "short span " << shortKb << " kB, long " << longKb << " kB";
}

}  // namespace
}  // namespace player
