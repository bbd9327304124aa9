// demo-check --timeline: the picture of a small show, read back, with a bar where each
// interval lies, a tick at each key time and the show's end, at the columns of its time scale.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The show runs 0 to 10 s, so a second is 96 columns from kTimelineLeft.
int column(double t) { return kTimelineLeft + int(t * (kTimelineRight - kTimelineLeft) / 10 + 0.5); }
int barRow(int layer) { return kTimelineTop + layer * kTimelineRowHeight + kTimelineBarHeight / 2; }
int tickRow(int layer) { return kTimelineTop + layer * kTimelineRowHeight + kTimelineBarHeight + 2; }

TEST(DemoCheckTimeline, BarsTicksAndEdgesLieAtTheirTimes) {
    const fs::path show = fs::temp_directory_path() / ("timeline-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    fs::copy_file(fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/lint/data/colour.png",
                  show / "data/colour.png");
    std::ofstream(show / "demo.ini") << "";
    std::ofstream(show / "data/script.lua")
        << "setendtime(10)\nloadtexture('colour.png')\na = layer(0, 'colour.png')\n"
           "b = layer(0, 'colour.png')\nstart(2, a) stop(5, a) start(7, a) stop(8, a)\n"
           "start(6, b)\nsetimagepos(4, b, 0, 0)\n";
    const fs::path png = show / "timeline.png";
    const std::string command = "cd '" + show.string() + "' && '" DEMO_BINARY_DIR
                                "/bin/demo-check' --quiet --timeline '" + png.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Picture p;
    ASSERT_TRUE(readPng(png, p));
    ASSERT_EQ(p.width, unsigned(kTimelineWidth));
    struct Case {
        int layer;
        double time;
        bool bar;
    } const cases[] = {
        {0, 1.9, false}, {0, 2.1, true}, {0, 4.9, true}, {0, 5.1, false}, {0, 6.9, false},
        {0, 7.5, true},  {0, 8.1, false}, {1, 5.9, false}, {1, 6.1, true}, {1, 9.9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.at(column(c.time), barRow(c.layer)), c.bar ? kBar : kBackground)
            << "layer " << c.layer << " at " << c.time;
    // The key of layer 1 at 4 s (its default keys sit at 0), nothing beside it.
    EXPECT_EQ(p.at(column(4), tickRow(1)), kTick);
    EXPECT_EQ(p.at(column(4) + 3, tickRow(1)), kBackground);
    EXPECT_EQ(p.at(column(3), tickRow(0)), kBackground);
    // The end time's line runs over the rows; the start (0) is the left edge.
    EXPECT_EQ(p.at(column(10), barRow(0) + kTimelineRowHeight / 2), kShowEdge);
    EXPECT_EQ(p.at(column(0), 2), kShowEdge);
    fs::remove_all(show);
}

TEST(DemoCheckTimeline, AnUnwritableFileFailsTheCheck) {
    const std::string command = "cd '" DEMO_SOURCE_DIR "/tests/democheck/shows/good' && '" DEMO_BINARY_DIR
                                "/bin/demo-check' --quiet --timeline /nonexistent/dir/t.png 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
