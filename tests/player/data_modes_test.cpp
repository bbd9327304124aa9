// Development and packed mode through demo-capture: the overlay only in development mode,
// a show played from data.rar with its password setting, and no fall-back between modes.
#include <gtest/gtest.h>

#include <string>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;
const std::string kRedShow = "setclearcolor(255, 0, 0, 255) setendtime(3)\n";

bool overlayGreen(std::uint32_t c) { return ((c >> 8) & 0xFF) > 0x90 && (c >> 16) < 0x60; }

TEST(Overlay, ThreeGreenLinesAtTheTopLeftInDevelopmentModeOnly) {
    for (const char* ini : {"packed 0\n", "packed 1\n"}) {
        SCOPED_TRACE(ini);
        ShowFolder show;
        show.write("demo.ini", ini);
        show.script(kRedShow);
        ASSERT_TRUE(show.archive({{"script.lua", kRedShow}}, DEMO_TEST_DEFAULT_PASSWORD));
        const RunResult r = show.capture("--at 1");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture p = loadPng(show / "out/at-1.000.png");
        ASSERT_TRUE(p.valid());
        if (ini[7] == '1') {
            EXPECT_EQ(p.count(nearTo(kRed, 0)), 640 * 480);
            continue;
        }
        // "Total time", "fps" and the statistics: one line every 14 pixels from y = 0,
        // starting at x = 2, in the font's 12-point bold size.
        for (int line = 0; line < 3; ++line)
            EXPECT_GT(p.count(overlayGreen, {2, line * 14, 240, line * 14 + 14}), 40) << line;
        const Box text = p.bounds(overlayGreen);
        EXPECT_GE(text.x0, 2);
        EXPECT_LE(text.y1, 50);
        EXPECT_EQ(p.count(nearTo(kRed, 0), {0, 50, 640, 480}), 640 * 430);
    }
}

// A packed show whose texture lies in a folder of the archive; data/ does not exist.
struct ArchiveCase {
    const char* name;
    std::string archivePassword;
    std::string environmentPassword;  // "" leaves the setting to the build's default
    bool plays;
};

const ArchiveCase kArchiveCases[] = {
    {"DefaultPassword", DEMO_TEST_DEFAULT_PASSWORD, "", true},
    {"NotEncrypted", "", "", true},
    {"PasswordFromTheEnvironment", "a-Different-one", "a-Different-one", true},
    {"WithoutItsPasswordSetting", "a-Different-one", "", false},
    {"EnvironmentOverridesTheDefault", DEMO_TEST_DEFAULT_PASSWORD, "a-Different-one", false},
};

void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }

class PackedShow : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(PackedShow, PlaysFromDataRarOnlyWithItsPassword) {
    const ArchiveCase& c = GetParam();
    ShowFolder show;
    show.remove("data");
    show.write("demo.ini", "packed 1\nsetup 0\nzb24bit 0\n");
    ASSERT_TRUE(show.png("blue.png", 32, 32, 0xFF0000FFu));
    const std::string script =
        "setclearcolor(255, 0, 0, 255) setendtime(3) loadtexture(\"img/blue.png\") "
        "l = layer(0, \"img/blue.png\", 2, 1, 0) start(0, l) stop(3, l)\n";
    ASSERT_TRUE(show.archive({{"script.lua", script}, {"img/blue.png", show.read("blue.png")}},
                             c.archivePassword));
    EnvChanges env{"DEMO_ARCHIVE_PASSWORD"};
    if (!c.environmentPassword.empty()) env = {"DEMO_ARCHIVE_PASSWORD=" + c.environmentPassword};
    const RunResult r = show.capture("--at 1", env);
    if (!c.archivePassword.empty()) {
        EXPECT_EQ(r.out.find(c.archivePassword), std::string::npos);
        EXPECT_EQ(r.err.find(c.archivePassword), std::string::npos);
    }
    if (!c.plays) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find("Failed to unpack script.lua\n"), std::string::npos) << r.out;
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const Picture p = loadPng(show / "out/at-1.000.png");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(toString(p.bounds(nearTo(0x0000FF))), toString(Box{304, 224, 336, 256}));
    EXPECT_EQ(p.count(nearTo(kRed)), 640 * 480 - 32 * 32);
}

INSTANTIATE_TEST_SUITE_P(Archive, PackedShow, ::testing::ValuesIn(kArchiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataModes, NeitherModeFallsBackToTheOther) {
    ShowFolder show;
    // Packed mode, only data/: the archive is missing.
    show.write("demo.ini", "packed 1\n");
    show.script(kRedShow);
    RunResult r = show.capture("--at 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Failed to unpack script.lua\n"), std::string::npos) << r.out;
    // Development mode, only data.rar: nothing to run, and nothing said about the file.
    show.write("demo.ini", "packed 0\n");
    show.remove("data");
    ASSERT_TRUE(show.archive({{"script.lua", kRedShow}}, DEMO_TEST_DEFAULT_PASSWORD));
    r = show.capture("--at 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;
}

TEST(DataModes, MissingMembersAreReportedAndTheShowGoesOn) {
    ShowFolder show;
    show.write("demo.ini", "packed 1\n");
    const std::string script =
        "setclearcolor(0, 0, 0, 255) setendtime(3) loadtexture(\"gone.png\") "
        "l = layer(0, \"gone.png\", 2, 1, 0) start(0, l) stop(3, l) setimagescale(0, l, 0.25, 0.25)\n";
    ASSERT_TRUE(show.archive({{"script.lua", script}}, DEMO_TEST_DEFAULT_PASSWORD));
    const RunResult r = show.capture("--at 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Failed to unpack gone.png\n"), std::string::npos) << r.out;
    // Drawn without a texture: 256 units, white.
    const Picture p = loadPng(show / "out/at-1.000.png");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(toString(p.bounds(nearTo(0xFFFFFF))), toString(Box{288, 208, 352, 272}));
}

}  // namespace
}  // namespace player

namespace player {
namespace {

// zb24bit 1 asks for a 24-bit depth buffer: the statistics line names the depth format,
// " (D16)" by default and a longer name such as " (D24X8)" with the setting.
TEST(Overlay, StatisticsLineNamesTheDepthFormatThatZb24bitChose) {
    int right[2] = {0, 0};
    for (int zb : {0, 1}) {
        ShowFolder show;
        show.write("demo.ini", "packed 0\nsetup 0\nzb24bit " + std::to_string(zb) + "\n");
        show.script(kRedShow);
        const RunResult r = show.capture("--at 1");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture p = loadPng(show / "out/at-1.000.png");
        ASSERT_TRUE(p.valid());
        right[zb] = p.crop({0, 28, 640, 50}).bounds(overlayGreen).x1;
    }
    EXPECT_GT(right[0], 100);
    EXPECT_GT(right[1], right[0] + 10);
}

// With a tempo (demo.ini's, or the beats file beside the script) the time line goes on with
// the bar and beat ("Total time: 1.000000 bar 1 beat 3"): it reaches further right than
// the plain "Total time: 1.000000" by the width of " bar 1 beat 3".
TEST(Overlay, TimeLineGivesBarAndBeatWithATempo) {
    const struct {
        const char* name;
        const char* ini;
        const char* beats;  // data/beats.lua, or null
        bool grid;
    } cases[] = {
        {"no tempo", "packed 0\n", nullptr, false},
        {"demo.ini", "packed 0\nbpm 120\n", nullptr, true},
        {"beats file", "packed 0\n", "bpm = 120\nmeter = 4\nbeats = {0, 0.5, 1, 1.5}\nbars = {0}\n", true},
    };
    int plain = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFolder show;
        show.write("demo.ini", c.ini);
        if (c.beats) show.write("data/beats.lua", c.beats);
        show.script(kRedShow);
        const RunResult r = show.capture("--at 1");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture p = loadPng(show / "out/at-1.000.png");
        ASSERT_TRUE(p.valid());
        const int right = p.crop({0, 0, 640, 14}).bounds(overlayGreen).x1;
        if (!c.grid) {
            plain = right;
            EXPECT_GT(plain, 80);
        } else {
            EXPECT_GT(right, plain + 50);
        }
    }
}

}  // namespace
}  // namespace player
