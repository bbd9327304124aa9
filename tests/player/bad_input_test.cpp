// Bad show data through the real player: the message the user is owed, and the program
// keeps running (or ends at the end time); never a crash.
#include <gtest/gtest.h>

#include <string>

#include "tests/player/show_folder.h"

namespace player {
namespace {

const EnvChanges kOffscreen{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "DISPLAY",
                            "WAYLAND_DISPLAY", "DEMO_ARCHIVE_PASSWORD"};

struct BadCase {
    const char* name;
    const char* ini;
    std::string script;      // "" : no data/script.lua
    std::string archive;     // bytes of data.rar, "" : none
    const char* message;     // expected on the console ("" : nothing)
    bool endsByItself;       // the show still runs to its end time
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const std::string kEnd = "setendtime(0.5) ";

const BadCase kBadCases[] = {
    {"MissingTexture", "packed 0\n", kEnd + "loadtexture(\"gone.png\") l = layer(0, \"gone.png\") start(0, l)\n",
     "", "Failed to load texture gone.png\n", true},
    {"TextureNotAnImage", "packed 0\n", kEnd + "loadtexture(\"script.lua\")\n", "",
     "Failed to load texture script.lua\n", true},
    {"MissingMusic", "packed 0\n", kEnd + "loadmusic(\"gone.ogg\")\n", "", "Failed to load music gone.ogg\n", true},
    {"MusicNotASoundFile", "packed 0\n", kEnd + "loadmusic(\"data/script.lua\")\n", "",
     "Failed to load music data/script.lua\n", true},
    {"LayerOfANameNeverLoaded", "packed 0\n", kEnd + "l = layer(0, \"never.png\", 5, 6, 1) start(0, l)\n",
     "", "", true},
    // The script does not run: the timer stays at 0 and only closing ends the program.
    {"MissingDataFolder", "packed 0\n", "", "", "", false},
    {"SyntaxError", "packed 0\n", kEnd + "l = = 3\n", "", "", false},
    {"RuntimeError", "packed 0\n", kEnd + "start(0, 7)\n", "", "Invalid layer id for 'start'", false},
    // A packed show without its script does not start: startup_test.cpp.
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, IsReportedAndThePlayerCarriesOn) {
    const BadCase& c = GetParam();
    ShowFolder show;
    show.write("demo.ini", c.ini);
    if (c.script.empty()) show.remove("data");
    else show.script(c.script);
    if (!c.archive.empty()) show.write("data.rar", c.archive);

    Process player(show.path(), {demoProgram()}, kOffscreen);
    if (c.endsByItself) {
        ASSERT_TRUE(player.waitFor(20)) << "the show did not end";
    } else {
        // Still alive a while later, and closes normally when asked to.
        ASSERT_FALSE(player.waitFor(1.5)) << player.result().err;
        player.terminate();
        ASSERT_TRUE(player.waitFor(10));
    }
    const RunResult r = player.result();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Resource messages go to standard output (music's to standard error), script errors to
    // standard error.
    if (*c.message) EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    else EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Data, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A script error is reported by the script language's own handler, with the line.
TEST(BadScript, ErrorsAreReportedWithTheirLine) {
    ShowFolder show;
    show.script("setendtime(0.5)\n\nl = = 3\n");
    Process player(show.path(), {demoProgram()}, kOffscreen);
    ASSERT_FALSE(player.waitFor(1.5));
    player.terminate();
    ASSERT_TRUE(player.waitFor(10));
    const RunResult r = player.result();
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find("line 3"), std::string::npos) << all;
}

}  // namespace
}  // namespace player
