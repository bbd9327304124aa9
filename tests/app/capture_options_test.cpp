/*
 * Checks how the capture tool reads its command line and the small calculations behind its output:
 * file names, frame counts, picture placement, containers and bitrates. The option tests go
 * through the local parse helper, which builds an argument list as main would receive it, and then
 * look at the filled CaptureOptions or at the error text. The other tests call one function over a
 * table of inputs and expected results. The tests share no state, so they can run in any order.
 */
#include "tools/demo-capture/capture_options.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The list is taken by value so that the program name can be put in front, as argv[0] is in a real
// call; {"--help"} therefore arrives with a count of 2. Without that entry the first option would
// stand in the program name's place.
bool parse(std::vector<const char*> args, CaptureOptions& o, std::string& error) {
    args.insert(args.begin(), "demo-capture");
    return parseCaptureOptions(static_cast<int>(args.size()), args.data(), o, error);
}

// Options that may be repeated collect their values in command line order: --reset-at 3 and a
// later --reset-at 1 give {3, 1}, not a sorted list. --no-overlay stands between the two to show
// that a flag takes no value with it.
TEST(CaptureOptions, ReadsEveryOption) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--out", "shots", "--size", "320x200", "--fps", "25", "--from", "1.5",
                       "--to", "4", "--at", "2", "--at", "3.25", "--reset-at", "3", "--no-overlay",
                       "--reset-at", "1"},
                      o, error))
        << error;
    EXPECT_EQ(o.outDir, "shots");
    EXPECT_EQ(o.width, 320u);
    EXPECT_EQ(o.height, 200u);
    EXPECT_EQ(o.fps, 25.0);
    EXPECT_TRUE(o.hasFrom && o.hasTo);
    EXPECT_EQ(o.from, 1.5);
    EXPECT_EQ(o.to, 4.0);
    EXPECT_EQ(o.at, (std::vector<double>{2.0, 3.25}));
    EXPECT_EQ(o.resetAt, (std::vector<double>{3.0, 1.0}));
    EXPECT_FALSE(o.overlay);
}

// Each row must both fail and leave a reason. The options and the error text are made anew for
// each row, so a message left by one row cannot satisfy the check of the next.
TEST(CaptureOptions, RejectsBadInputWithAReason) {
    const std::vector<std::vector<const char*>> bad = {
        {},                                  // no --out
        {"--out"},                           // value missing
        {"--out", "d", "--size", "640"},     // not WxH
        {"--out", "d", "--size", "0x480"},
        {"--out", "d", "--size", "99x480"},
        {"--out", "d", "--size", "640x480x"},
        {"--out", "d", "--fps", "0"},
        {"--out", "d", "--fps", "ten"},
        {"--out", "d", "--at", "nan"},
        {"--out", "d", "--from"},
        {"--out", "d", "--reset-at"},
        {"--out", "d", "--reset-at", "inf"},
        {"--out", "d", "--frobnicate"},
    };
    for (const auto& args : bad) {
        CaptureOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << (args.empty() ? "(none)" : args.back());
        EXPECT_FALSE(error.empty());
    }
    // Asking for help succeeds without an output folder, although the empty command line above is
    // refused for lacking one.
    CaptureOptions o;
    std::string error;
    EXPECT_TRUE(parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
}

// The frame number is padded to six digits but not cut, so 1234567 keeps all seven. Times are
// rounded to three decimals.
TEST(CaptureOptions, NamesAndFrameCounts) {
    EXPECT_EQ(frameFileName(0), "frame-000000.png");
    EXPECT_EQ(frameFileName(1234567), "frame-1234567.png");
    EXPECT_EQ(atFileName(2.5), "at-2.500.png");
    EXPECT_EQ(atFileName(10.0 / 3), "at-3.333.png");
    // One second at 30 fps is 30 steps, and counting both ends makes 31 frames.
    EXPECT_EQ(frameCount(0, 1, 30), 31u);    // both ends included
    // In doubles 0.3 - 0.1 falls just below 0.2, so the span times 10 is just under 2; plain
    // truncation would lose the last frame.
    EXPECT_EQ(frameCount(0.1, 0.3, 10), 3u);  // 0.1, 0.2, 0.3 despite rounding
    EXPECT_EQ(frameCount(2, 2, 30), 1u);
    EXPECT_EQ(frameCount(3, 2, 30), 0u);
    // A video's end is not a frame: it lasts exactly its span.
    EXPECT_EQ(frameCount(0, 2, 25, false), 50u);
    EXPECT_EQ(frameCount(0.1, 0.3, 10, false), 2u);   // 0.1, 0.2 despite rounding
    // 0.21 s at 10 fps is 2.1 steps, which counts up to 3 frames at 0, 0.1 and 0.2.
    EXPECT_EQ(frameCount(0, 0.21, 10, false), 3u);    // a part of a step still gets its frame
    EXPECT_EQ(frameCount(2, 2, 30, false), 0u);
}

// The 640x480 picture keeps its 4:3 shape unless stretch is set, and is centred in the target. For
// 1280x720 the height limits it: 720 * 640 / 480 = 960 columns, leaving (1280 - 960) / 2 = 160 on
// each side. For 101x100 the width limits it, and the 76 rows leave (100 - 76) / 2 = 12 above.
TEST(CaptureOptions, PicturesOfAnotherAspectGetBars) {
    struct Case {
        unsigned w, h;
        bool stretch;
        PictureBox box;
    };
    const Case cases[] = {
        {640, 480, false, {0, 0, 640, 480}},
        {1280, 720, false, {160, 0, 960, 720}},    // pillarboxed
        {640, 640, false, {0, 80, 640, 480}},      // letterboxed
        {1280, 720, true, {0, 0, 1280, 720}},      // stretched
        {101, 100, false, {0, 12, 101, 76}},       // 75.75 rows round to 76
    };
    for (const Case& c : cases) {
        const PictureBox b = fitPicture(c.w, c.h, 640, 480, c.stretch);
        // Both boxes are turned into text such as "160,0 960x720", so a failure prints the whole
        // box at once instead of a single differing field.
        EXPECT_EQ(std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
                      std::to_string(b.height),
                  std::to_string(c.box.x) + "," + std::to_string(c.box.y) + " " + std::to_string(c.box.width) +
                      "x" + std::to_string(c.box.height))
            << c.w << "x" << c.h;
    }
}

// The container follows from the extension of the file name alone, in either case: a bare "mp4"
// has no extension, and the dot in "dir.mp4/file" belongs to the folder.
TEST(CaptureOptions, VideoNamesAndRates) {
    const std::pair<const char*, VideoContainer> names[] = {
        {"a.mp4", VideoContainer::Mp4},     {"dir.x/A.MKV", VideoContainer::Mkv},
        {"b.WebM", VideoContainer::Webm},   {"c.avi", VideoContainer::Unknown},
        {"mp4", VideoContainer::Unknown},   {"dir.mp4/file", VideoContainer::Unknown},
    };
    for (const auto& [name, container] : names) EXPECT_EQ(videoContainerOf(name), container) << name;
    // A rate of -1 marks text that must be refused. The suffixes k and M, in either case, stand
    // for 1000 and 1000000, so "2.5M" is 2500000; anything after the suffix, as in "8Mb", is an
    // error, and a bare 999 is too low.
    const std::pair<const char*, long long> rates[] = {
        {"2500000", 2500000}, {"2500k", 2500000}, {"2.5M", 2500000}, {"8m", 8000000},
        {"0", -1}, {"-4M", -1}, {"8Mb", -1}, {"fast", -1}, {"", -1}, {"999", -1},
    };
    for (const auto& [text, bits] : rates) {
        long long got = -1;
        EXPECT_EQ(parseBitrate(text, got), bits > 0) << text;
        // The parsed number is compared only for accepted text, so nothing is required of it after
        // a refusal.
        if (bits > 0) {
            EXPECT_EQ(got, bits) << text;
        }
    }
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--video", "v.webm", "--crf", "40", "--size", "3840x2160"}, o, error))
        << error;
    EXPECT_EQ(o.video, "v.webm");
    EXPECT_EQ(o.crf, 40);
    EXPECT_TRUE(o.outDir.empty());  // a video alone needs no folder
}

// H.264 takes a constant quality of 0 to 51, VP9 0 to 63.
TEST(CaptureOptions, CrfFollowsTheCodecsRange) {
    // The codec is chosen by the file's extension, so the same number can pass for one name and
    // fail for another: 63 is refused for .MKV, which shares the .mp4 limit of 51, but accepted
    // for .webm. Both ends of each range are included.
    const struct {
        const char* video;
        const char* crf;
        bool ok;
    } cases[] = {
        {"v.mp4", "0", true},   {"v.mp4", "51", true},  {"v.mp4", "52", false},
        {"v.MKV", "63", false}, {"v.webm", "63", true}, {"v.webm", "64", false},
    };
    for (const auto& c : cases) {
        CaptureOptions o;
        std::string error;
        EXPECT_EQ(parse({"--video", c.video, "--crf", c.crf}, o, error), c.ok) << c.video << " " << c.crf;
        if (!c.ok) {
            // The message has to name the option, so that a refusal for some other reason does not
            // pass as a range check.
            EXPECT_NE(error.find("--crf"), std::string::npos) << error;
        }
    }
    CaptureOptions o;
    std::string error;
    ASSERT_FALSE(parse({"--video", "v.mp4", "--crf", "52"}, o, error));
    EXPECT_EQ(error, "--crf 52 is out of H.264's range 0 to 51 (.mp4 videos are H.264; 0 to 63 is "
                     "VP9's, for .webm)");
}

}  // namespace
