// demo-check --timeline: the picture of a small show, read back, with a bar where each
// interval lies, a tick at each key time and the show's end, at the columns of its time scale,
// and the labels of the axis, the rows and the show's start and end where they belong.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/democheck/demo_check_run.h"
#include "tools/demo-check/timeline.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
    }
};

bool readPng(const fs::path& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

constexpr std::uint32_t kBackground = 0xFF202020, kBar = 0xFF3070E0, kTick = 0xFFF0D040,
                        kShowEdge = 0xFFE04040;

// The show runs 0 to 10 s, so a second is 87 columns from kTimelineLeft.
int column(double t) { return kTimelineLeft + int(t * (kTimelineRight - kTimelineLeft) / 10 + 0.5); }
int barRow(int layer) { return kTimelineTop + layer * kTimelineRowHeight + kTimelineBarHeight / 2; }
int tickRow(int layer) { return kTimelineTop + layer * kTimelineRowHeight + kTimelineBarHeight + 2; }

// A two-layer show of 0 to 10 s drawn by demo-check, read back.
class DemoCheckTimelinePicture : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(show_ / "data");
        fs::copy_file(fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/lint/data/colour.png",
                      show_ / "data/colour.png");
        std::ofstream(show_ / "demo.ini") << "";
        std::ofstream(show_ / "data/script.lua")
            << "setendtime(10)\nloadtexture('colour.png')\na = layer(0, 'colour.png')\n"
               "b = layer(0, 'colour.png')\nstart(2, a) stop(5, a) start(7, a) stop(8, a)\n"
               "start(6, b)\nsetimagepos(4, b, 0, 0)\n";
        const fs::path png = show_ / "timeline.png";
        const std::string command = "cd '" + show_.string() + "' && '" DEMO_BINARY_DIR
                                    "/bin/demo-check' --quiet --timeline '" + png.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(readPng(png, p_));
        ASSERT_EQ(p_.width, unsigned(kTimelineWidth));
        ASSERT_EQ(p_.height, unsigned(timelineAxisY(2) + kTimelineAxisHeight));
    }
    void TearDown() override { fs::remove_all(show_); }

    const fs::path show_ = fs::temp_directory_path() / ("timeline-" + std::to_string(::getpid()));
    Picture p_;
};

TEST_F(DemoCheckTimelinePicture, BarsTicksAndEdgesLieAtTheirTimes) {
    struct Case {
        int layer;
        double time;
        bool bar;
    } const cases[] = {
        {0, 1.9, false}, {0, 2.1, true}, {0, 4.9, true}, {0, 5.1, false}, {0, 6.9, false},
        {0, 7.5, true},  {0, 8.1, false}, {1, 5.9, false}, {1, 6.1, true}, {1, 9.9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p_.at(column(c.time), barRow(c.layer)), c.bar ? kBar : kBackground)
            << "layer " << c.layer << " at " << c.time;
    // The key of layer 1 at 4 s (its default keys sit at 0), nothing beside it.
    EXPECT_EQ(p_.at(column(4), tickRow(1)), kTick);
    EXPECT_EQ(p_.at(column(4) + 3, tickRow(1)), kBackground);
    EXPECT_EQ(p_.at(column(3.5), tickRow(0)), kBackground);
    // The end time's line runs over the rows; the start (0) is the left edge.
    EXPECT_EQ(p_.at(column(10), barRow(0) + kTimelineRowHeight / 2), kShowEdge);
    EXPECT_EQ(p_.at(column(0), 2), kShowEdge);
}

// Columns x0 .. x1 - 1 of rows y0 .. y1 - 1 holding a pixel of the text, as [first, last];
// {-1, -1} when none does.
std::pair<int, int> textColumns(const Picture& p, int x0, int x1, int y0, int y1,
                                bool (*ink)(std::uint32_t)) {
    std::pair<int, int> span{-1, -1};
    for (int x = std::max(0, x0); x < std::min(int(p.width), x1); ++x)
        for (int y = y0; y < y1; ++y)
            if (ink(p.at(x, y))) {
                if (span.first < 0) span.first = x;
                span.second = x;
                break;
            }
    return span;
}
bool greyInk(std::uint32_t c) { return (c & 0xFF) >= 0x70 && (c >> 8 & 0xFF) >= 0x70; }
bool redInk(std::uint32_t c) { return (c >> 16 & 0xFF) >= 0x80 && (c >> 8 & 0xFF) < 0x60; }

// At 87 pixels a second every second is labelled, centred under its mark ("10" twice as
// wide as "5"), with nothing between the labels; each row is labelled in the margin left of
// the bars, and the start and end times above the rows beside their lines.
TEST_F(DemoCheckTimelinePicture, LabelsLieUnderTheirMarksAndBesideTheirRows) {
    const int band = timelineAxisY(2) + 11, bottom = int(p_.height);
    std::pair<int, int> widths[11];
    for (int s = 0; s <= 10; ++s) {
        SCOPED_TRACE("label of " + std::to_string(s) + " s");
        const auto span = textColumns(p_, column(s) - 30, column(s) + 30, band, bottom, greyInk);
        ASSERT_GE(span.first, 0) << "no label";
        EXPECT_NEAR((span.first + span.second) / 2.0, column(s), 2.5);
        widths[s] = span;
        if (s < 10) {
            EXPECT_EQ(textColumns(p_, column(s) + 15, column(s + 1) - 15, band, bottom, greyInk).first, -1)
                << "text between the labels";
        }
    }
    EXPECT_GT(widths[10].second - widths[10].first, 2 * (widths[5].second - widths[5].first) - 2);
    // "0 colour.png" and "1 colour.png" (the textures: "0 image colour.png" is wider than the
    // margin), ending before the bars begin.
    for (int row = 0; row < 2; ++row) {
        const int top = kTimelineTop + row * kTimelineRowHeight;
        const auto span = textColumns(p_, 0, kTimelineLeft, top - 2, top + kTimelineBarHeight + 2, greyInk);
        ASSERT_GE(span.first, 0) << "row " << row << " has no label";
        EXPECT_GT(span.second, span.first + 30) << "row " << row;
        EXPECT_LT(span.second, kTimelineLeft - 4);
    }
    // "start 0 s" left of the start line, in the margin; "end 10 s" left of the end line (it
    // does not fit right of it), in red.
    const auto start = textColumns(p_, 0, column(0), 0, kTimelineTop - 2, redInk);
    EXPECT_GT(start.first, 20);
    EXPECT_GT(start.second, column(0) - 8);
    const auto end = textColumns(p_, column(5), column(10), 0, kTimelineTop - 2, redInk);
    EXPECT_GT(end.first, column(10) - 80);
    EXPECT_GT(end.second, column(10) - 8);
    EXPECT_EQ(textColumns(p_, column(1), column(5), 0, kTimelineTop - 2, redInk).first, -1);
}

// An absurd end time with music: the scale's steps, its labels and the waveform's sampling
// stay bounded (each column once took its whole time span in 1/2000 s steps).
TEST(DemoCheckTimeline, AnAbsurdEndTimeIsDrawnAtOnce) {
    const fs::path show = fs::temp_directory_path() / ("timeline-huge-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    std::ofstream(show / "demo.ini") << "";
    democheck::writeWav(show / "data/tune.wav", 8000, 20000);
    std::ofstream(show / "data/script.lua")
        << "setendtime(1e30) loadmusic('data/tune.wav') l = layer(0) start(0, l) start(3e29, l)\n";
    const democheck::Result r = democheck::runDemoCheck(show, "--quiet --timeline '" + (show / "t.png").string() + "'",
                                                        show / "out", "timeout -s KILL 60");
    EXPECT_EQ(r.exit, 0) << r.err;
    Picture p;
    ASSERT_TRUE(readPng(show / "t.png", p));
    // The ramp's waveform is drawn along the scale.
    int wave = 0;
    for (int x = kTimelineLeft; x < kTimelineRight; ++x) wave += p.at(x, timelineAxisY(1) - kTimelineWaveHeight / 2) != kBackground;
    EXPECT_GT(wave, (kTimelineRight - kTimelineLeft) * 9 / 10);
    fs::remove_all(show);
}

TEST(DemoCheckTimeline, AnUnwritableFileFailsTheCheck) {
    const std::string command = "cd '" DEMO_SOURCE_DIR "/tests/democheck/shows/good' && '" DEMO_BINARY_DIR
                                "/bin/demo-check' --quiet --timeline /nonexistent/dir/t.png 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
