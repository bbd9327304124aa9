// The player's start-up file and its start-up failures, through the real program. The
// shows are short and draw offscreen; each reports its data mode by printing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/show_folder.h"

namespace player {
namespace {

const EnvChanges kOffscreen{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "DISPLAY",
                            "WAYLAND_DISPLAY", "DEMO_ARCHIVE_PASSWORD"};
const char* const kNoIni = "No demo.ini, defaulting to unpacked data\n";

// The same show twice: in data/ it prints "development", in data.rar "archive".
void writeBothModes(const ShowFolder& show) {
    show.script("print(\"development\") setendtime(0.3)\n");
    ASSERT_TRUE(show.archive({{"script.lua", "print(\"archive\") setendtime(0.3)\n"}},
                             DEMO_TEST_DEFAULT_PASSWORD));
}

struct IniCase {
    const char* name;
    const char* ini;  // nullptr: no demo.ini
    const char* mode;
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

const IniCase kIniCases[] = {
    {"NoFile", nullptr, "development"},
    {"EmptyFile", "", "development"},
    {"PackedZero", "packed 0\nsetup 0\nzb24bit 0\n", "development"},
    {"PackedTwo", "packed 2\n", "development"},
    {"PackedOne", "packed 1\n", "archive"},
    {"FullFile", "packed 1\nsetup 0\nzb24bit 1\n", "archive"},
    {"PackedWithoutANewline", "packed 1", "archive"},
    {"PackedWithWindowsLineEnds", "packed 1\r\nsetup 0\r\n", "archive"},
    {"SpacesBeforeTheNumber", "packed    1\n", "archive"},
    {"SpaceBeforeTheKeyDoesNotMatch", " packed 1\n", "development"},
    {"OtherWordsFirst", "zb24bit 1\npacked 1\n", "development"},
    {"Garbage", "\x01\x02\xff packed", "development"},
};

class DemoIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(DemoIni, ChoosesTheDataModeAndTheShowEndsWithExitZero) {
    const IniCase& c = GetParam();
    ShowFolder show;
    writeBothModes(show);
    if (c.ini) show.write("demo.ini", c.ini);
    const RunResult r = show.play(kOffscreen, 20);
    ASSERT_TRUE(r.exited) << "still running after 20 s\n" << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find(c.mode == std::string("archive") ? "development" : "archive"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.mode), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kNoIni) != std::string::npos, c.ini == nullptr) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoIni, ::testing::ValuesIn(kIniCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a display nobody can answer the set-up dialog: the program ends with -1, having
// said why, and runs no script. "setup" is found also when "packed" is missing.
TEST(DemoIniSetup, SetupLineAsksForTheDialogWhatEverComesBefore) {
    for (const char* ini : {"setup 1\n", "packed 0\nsetup 1\n", "setup 1\npacked 1\n"}) {
        SCOPED_TRACE(ini);
        ShowFolder show;
        writeBothModes(show);
        show.write("demo.ini", ini);
        const RunResult r = show.play(kOffscreen, 20);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out.find("development"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("archive"), std::string::npos) << r.out;
    }
}

TEST(StartupFailures, ShowTimesEndTheProgram) {
    ShowFolder show;
    // Starts at 10 and ends when the show time passes 10.4.
    show.script("setstarttime(10) setendtime(10.4) print(\"ran\")\n");
    const RunResult r = show.play(kOffscreen, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("ran"), std::string::npos);
}

// The one failure of the framework's table a user can provoke from outside: no drawing
// system at all. Its text is said (on standard error where no box can be shown) and the
// program ends with -1.
TEST(StartupFailures, NoDrawingSystemSaysSoAndEndsWithMinusOne) {
    ShowFolder show;
    writeBothModes(show);
    const RunResult r = show.play({"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy", "DISPLAY",
                                   "WAYLAND_DISPLAY"}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 255);
    const std::string text =
        "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
        "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
        "was compiled with header files that match\nthe installed DirectX DLLs.";
    const std::string line = "Talvor Application: " + text + "\n";
    const std::size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said twice:\n" << r.err;
    EXPECT_EQ(r.out.find("development"), std::string::npos);
}

TEST(StartupFailures, NoDisplayServerFallsBackToOffscreenAndSaysSo) {
    ShowFolder show;
    writeBothModes(show);
    const RunResult r = show.play({"SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "DISPLAY", "WAYLAND_DISPLAY"}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("offscreen"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("development"), std::string::npos);
}

// A packed show that cannot read its script does not start: "Failed to unpack script.lua"
// on standard output, the reason on standard error (where no box can be shown), exit -1.
TEST(StartupFailures, APackedShowWithoutItsScriptSaysWhyAndEndsWithMinusOne) {
    struct Case {
        const char* name;
        const char* archive;  // "": none; "good": the script, else these bytes
        const char* password;
        const char* reason;   // after "Talvor Application: "; DIR is the show folder
    };
    const Case cases[] = {
        {"no archive", "", DEMO_TEST_DEFAULT_PASSWORD, "data.rar not found in DIR"},
        {"wrong password", "good", "not the password", "data.rar: wrong password or damaged: script.lua"},
        {"no archive at all", "not an archive, just text", DEMO_TEST_DEFAULT_PASSWORD,
         "data.rar is not an archive the player reads"},
        {"cut after its marker", "Rar!\x1a\x07", DEMO_TEST_DEFAULT_PASSWORD,
         "data.rar is not an archive the player reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFolder show;
        show.write("demo.ini", "packed 1\n");
        if (std::string(c.archive) == "good") {
            ASSERT_TRUE(show.archive({{"script.lua", "print(\"archive\") setendtime(0.3)\n"}},
                                     DEMO_TEST_DEFAULT_PASSWORD));
        } else if (*c.archive) {
            show.write("data.rar", c.archive);
        }
        EnvChanges env = kOffscreen;
        env.push_back(std::string("DEMO_ARCHIVE_PASSWORD=") + c.password);
        const RunResult r = show.play(env, 20);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 255);
        std::string reason = c.reason;
        if (const auto at = reason.find("DIR"); at != std::string::npos)
            reason.replace(at, 3, fs::canonical(show.path()).string());
        EXPECT_NE(r.err.find("Talvor Application: " + reason + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Failed to unpack script.lua\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("archive\n"), std::string::npos) << r.out;
    }
}

// Started from another folder, a release (the player beside its demo.ini and data.rar)
// plays its own show; a development show in the working folder is kept even so.
TEST(ShowFolderLookup, BesideTheProgramWhenTheWorkingFolderHasNoShow) {
    ShowFolder release;  // a test's show folders share one name: the other folder lies inside
    const fs::path elsewhere = release / "elsewhere";
    fs::create_directories(elsewhere / "data");
    ASSERT_TRUE(release.archive({{"script.lua", "print(\"archive\") setendtime(0.3)\n"}},
                                DEMO_TEST_DEFAULT_PASSWORD));
    release.write("demo.ini", "packed 1\n");
    fs::copy_file(demoProgram(), release / "demo");
    const std::vector<std::string> argv{(release / "demo").string()};
    RunResult r = runProgram(elsewhere, argv, kOffscreen, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("archive\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kNoIni), std::string::npos) << r.out;

    release.write("elsewhere/data/script.lua", "print(\"development\") setendtime(0.3)\n");
    r = runProgram(elsewhere, argv, kOffscreen, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("development\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kNoIni), std::string::npos) << r.out;
}

}  // namespace
}  // namespace player
