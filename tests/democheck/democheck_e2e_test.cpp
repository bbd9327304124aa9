// demo-check run as a program on show folders: the committed example under shows/ and
// variants made from a table (each kind of script error, a missing texture, demo.ini forms).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/archive/rar_writer.h"
#include "tests/democheck/demo_check_run.h"

namespace fs = std::filesystem;

namespace {

using democheck::Result;
using democheck::slurp;

// Each test works in the scratch folder root_, emptied before it and removed after it. show()
// copies the committed show there, write() replaces a script or demo.ini in the copy, and run()
// starts demo-check on it and hands back the exit status, standard output and standard error.
// Changes therefore touch the copy and leave the committed show alone. Many expectations compare
// the whole output, so a changed word, number or order in a message of demo-check fails here too.
class DemoCheck : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder. Tests within one process share the path, one after another.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("democheck-e2e-" + std::to_string(::getpid()));
        // Whatever an earlier process with the same id left must go first: show() does not
        // overwrite, so an old copy would make it throw.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A copy of the committed show, optionally with another script and demo.ini.
    fs::path show(const char* name) {
        // The name must be new within a test, because copying onto files that already exist is an
        // error without an overwrite option.
        const fs::path folder = root_ / name;
        fs::copy(fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/good", folder,
                 fs::copy_options::recursive);
        return folder;
    }
    static void write(const fs::path& path, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before demo-check reads it. Binary mode keeps bytes and line ends exactly as
        // the case gives them, and old content is dropped.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The environment is given as NAME=value text; the packed show hands over its archive password
    // this way.
    Result run(const fs::path& folder, const std::string& args = "",
               const std::string& environment = "") {
        return democheck::runDemoCheck(folder, args, root_, environment);
    }

    fs::path root_;
};

// The good show nests an interval of layer 1 in another, on purpose; the linter says so.
constexpr const char* kGoodShowWarning =
    "warning: data/script.lua line 21: layer 1 starts again at 8 while its interval from 5 "
    "(data/script.lua line 20) runs: that interval goes on, but the layer stops drawing at 9, where its "
    "last interval ends\n";

// A linter warning goes to standard error and leaves the exit status at 0. The same nesting shows
// up in the summary: layer 1 lists [5, end of show] and then [8, 9], the second lying inside the
// first.
TEST_F(DemoCheck, TheGoodShowRunsAndIsSummarised) {
    const Result r = run(show("good"));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, kGoodShowWarning);
    EXPECT_EQ(r.out,
              "layers\t0\t1\n"
              "--- summary ---\n"
              "script: ran\n"
              "start time: 2\n"
              "end time: 12.5\n"
              "music start time: 1\n"
              "clear colour: 0xFF000040\n"
              "layers: 2\n"
              "  layer 0: kind 0 (image)\n"
              "    arguments: texture \"colour.png\" (0), blend 5, 6, filter linear\n"
              "    intervals: [0, 10] clears target and depth\n"
              "    keys: colour 1 position 3 scale 1 pivot 0 rotation 1\n"
              "  layer 1: kind 0 (image)\n"
              "    arguments: texture \"overlay.png\" (1), blend 2, 1, filter linear\n"
              "    intervals: [5, end of show] [8, 9]\n"
              "    keys: colour 2 position 1 scale 1 pivot 0 rotation 1\n"
              "textures: 3\n"
              "  texture 0: \"colour.png\" file 8x8\n"
              "  texture 1: \"overlay.png\" file with alpha image 8x8\n"
              "  texture 2: \"target\" capture 256x128\n"
              "scenes: 0\n");
    // With --quiet the summary goes, but the line the script itself prints stays.
    const Result quiet = run(show("quiet"), "--quiet");
    EXPECT_EQ(quiet.exit, 0);
    EXPECT_EQ(quiet.out, "layers\t0\t1\n");
}

// Capture markers and grid warps with their arguments; an unknown capture texture is the
// effect's own message (without a line end) and the layer draws nothing.
TEST_F(DemoCheck, CaptureAndMugluLayersAreSummarisedWithTheirArguments) {
    const fs::path folder = show("effects");
    // Layers are numbered in the order they are made, so b, e, x, m and n are 0 to 4. For kind 3 a
    // third argument of 1 gives an end marker, and 0 or none a begin marker. For kind 4 the last
    // argument 0 gives filter point, while layer n, made without arguments, falls back to blend 2,
    // 1 and filter linear. Textures count the same way: target is 0 and colour.png is 1.
    write(folder / "data/script.lua",
          "createcapturetexture('target', 256, 128)\nloadtexture('colour.png')\n"
          "b = layer(3, 'target')\ne = layer(3, 'target', 1)\nx = layer(3, 'nothing', 0)\n"
          "m = layer(4, 'colour.png', 5, 6, 0)\nn = layer(4)\n"
          "setmugluradius1(2, m, 0.2, 0.2)\nsetmuglucolor(1, m, 1, 2, 3, 4)\n"
          "start(0, b) start(0, e) start(1, m) stop(3, m)\n");
    const Result r = run(folder);
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string layers =
        "There is no capture texture named nothing created--- summary ---\n";
    // Comparing from the very start of the output shows that the summary's heading follows the
    // message on the same line and that nothing is printed before it.
    EXPECT_EQ(r.out.substr(0, layers.size()), layers);
    // Key counts include the default key: the one setmugluradius1 call makes radius1 2, while
    // radius2, never set, stays at 1. The parts for layers 1 and 4 stop before the intervals, so
    // those go unchecked.
    const char* const expected[] = {
        "  layer 0: kind 3 (capture)\n"
        "    arguments: begin, capture texture \"target\" (0)\n"
        "    intervals: [0, end of show]\n",
        "  layer 1: kind 3 (capture)\n"
        "    arguments: end, capture texture \"target\" (0)\n",
        "  layer 2: kind 3 (capture)\n"
        "    arguments: begin, capture texture none (draws nothing)\n"
        "    intervals: none (never drawn)\n",
        "  layer 3: kind 4 (muglu)\n"
        "    arguments: texture \"colour.png\" (1), blend 5, 6, filter point\n"
        "    intervals: [1, 3]\n"
        "    keys: colour 2 trackoffset1 1 trackoffset2 1 trackradius1 1 trackradius2 1 "
        "radius1 2 radius2 1\n",
        "  layer 4: kind 4 (muglu)\n"
        "    arguments: texture none, blend 2, 1, filter linear\n",
    };
    for (const char* part : expected) EXPECT_NE(r.out.find(part), std::string::npos) << part << r.out;
}

TEST_F(DemoCheck, ScriptProblemsPrintThePlayersMessages) {
    struct Case {
        const char* name;
        const char* script;
        int exit;
        const char* out;  // the console output before the summary
        const char* err;
    };
    // A file that fails to load lets the script go on and exits with 0, which the printed "on"
    // shows. A bad call stops it with 1, so "no" is never printed. For broken-texture the script
    // itself serves as a file that exists but is no image.
    const Case cases[] = {
        {"missing-texture", "loadtexture('nope.png')\nprint('on')\n", 0,
         "Failed to load texture nope.png\non\n",
         "warning: data/script.lua line 1: texture file \"nope.png\" fails to load: it is missing\n"},
        {"broken-texture", "loadtexture('script.lua')\n", 0,
         "Failed to load texture script.lua\n",
         "warning: data/script.lua line 1: texture file \"script.lua\" fails to load: it is not an image\n"},
        {"bad-params", "layer(0, 'colour.png')\nloadtexture('a', 'b')\nprint('no')\n", 1, "",
         "error: Bad params for loadtexture\n"},
        {"bad-layer", "start(0, 3)\n", 1, "", "error: Invalid layer id for 'start'\n"},
        {"bad-kind", "layer(1)\n", 1, "",
         "error: Invalid effect id for 'layer'\nwarning: data/script.lua line 1: layer: there is no effect kind 1; "
         "the kinds are 0 image, 2 scene, 3 capture, 4 muglu (grid warp)\n"},
        {"bad-key-layer", "setimagepos(0, 5, 10, 10)\n", 1, "",
         "error: Invalid layer id for some effect method (out of range)\n"},
        {"runtime", "x = 1\nx()\n", 1, "",
         "error: attempt to call global `x' (a number value)\n"
         "  <file `data/script.lua': line 2>\n"},
        {"scene", "loady3d('room.y3d')\n", 0,
         "Couldn't open scene data/room.y3d, does file exist?\n",
         "warning: data/script.lua line 1: scene file \"room.y3d\" fails to load: it is missing\n"},
    };
    // The case's name is its folder's name too, so two cases must not share one.
    for (const Case& c : cases) {
        const fs::path folder = show(c.name);
        write(folder / "data/script.lua", c.script);
        const Result r = run(folder, "--quiet");
        EXPECT_EQ(r.exit, c.exit) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST_F(DemoCheck, ASyntaxErrorFailsTheRun) {
    const fs::path folder = show("syntax");
    write(folder / "data/script.lua", "layer(0, 'colour.png')\nx = = 1\n");
    const Result r = run(folder);
    EXPECT_EQ(r.exit, 1);
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("script: failed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("layers: 0\n"), std::string::npos) << r.out;
}

TEST_F(DemoCheck, LayersMadeBeforeAnErrorAreListedAsUndrawn) {
    const fs::path folder = show("partial");
    // Here the script compiles, and layer 0 exists by the time start names the unknown layer 9.
    // That is why one layer is listed, where a syntax error leaves none.
    write(folder / "data/script.lua", "layer(0, 'colour.png')\nstart(0, 9)\n");
    const Result r = run(folder);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("layers: 1 (created before the error; the player draws none)\n"),
              std::string::npos)
        << r.out;
}

TEST_F(DemoCheck, DemoIniVariants) {
    struct Case {
        const char* name;
        const char* ini;  // null: no demo.ini at all
        int exit;
        const char* out;
        // Cases that leave this field out get the good show's warning, since their script runs
        // unpacked as it was copied.
        const char* err = kGoodShowWarning;
    };
    // In these cases the show is read as packed when the first line is "packed 1". The value 2,
    // the same line after a setup line, and a malformed file all leave it running from data/.
    const Case cases[] = {
        {"no-ini", nullptr, 0, "layers\t0\t1\n"},  // --quiet: not even the missing demo.ini
        {"empty-ini", "", 0, "layers\t0\t1\n"},
        {"setup-only", "setup 1\n", 0, "layers\t0\t1\n"},
        {"packed-two", "packed 2\n", 0, "layers\t0\t1\n"},
        {"packed-after-setup", "setup 1\npacked 1\n", 0, "layers\t0\t1\n"},
        {"malformed", "\x01garbage\npacked\n", 0, "layers\t0\t1\n"},
        {"packed", "packed 1\nsetup 0\nzb24bit 0\n", 1, "Failed to unpack script.lua\n",
         "demo-check: script.lua: cannot open the archive\n"},
    };
    for (const Case& c : cases) {
        const fs::path folder = show(c.name);
        // The copy brings its own demo.ini along. With it removed, a null ini tests an absent file
        // and "" an empty one.
        fs::remove(folder / "demo.ini");
        if (c.ini) write(folder / "demo.ini", c.ini);
        const Result r = run(folder, "--quiet");
        EXPECT_EQ(r.exit, c.exit) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // Without its archive a packed show says where it looked.
        const std::string where = c.exit ? "data.rar not found in " + fs::canonical(folder).string() + "\n" : "";
        // Packed is the one case with a non-zero exit, so the exit status decides whether the
        // folder line is expected. The path is made canonical because the temporary folder may be
        // reached through a symbolic link.
        EXPECT_EQ(r.err, c.err + where) << c.name;
        // Without --quiet the player's own line stays.
        if (!c.ini) {
            EXPECT_EQ(run(folder, "").out.rfind("No demo.ini, defaulting to unpacked data\n", 0), 0u);
        }
    }
}

TEST_F(DemoCheck, APackedShowRunsFromItsArchiveAlone) {
    const fs::path folder = show("packed-archive");
    std::vector<std::pair<std::string, rartest::Bytes>> members;
    // The order matters further down, where a member is erased by its index.
    for (const char* name : {"script.lua", "colour.png", "grey.png", "overlay.png"}) {
        const std::string bytes = slurp(folder / "data" / name);
        members.emplace_back(name, rartest::Bytes(bytes.begin(), bytes.end()));
    }
    ASSERT_TRUE(rartest::writeFile((folder / "data.rar").string(),
                                   rartest::storedArchive(members, "e2e-secret")));
    // With the loose files gone, a run that succeeds must have read the script and textures from
    // data.rar.
    fs::remove_all(folder / "data");
    write(folder / "demo.ini", "packed 1\n");
    const Result r = run(folder, "--quiet", "DEMO_ARCHIVE_PASSWORD=e2e-secret");
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "layers\t0\t1\n");
    // In an archive the chunk is named after the member.
    const std::string nested =
        "warning: script.lua line 21: layer 1 starts again at 8 while its interval from 5 "
        "(script.lua line 20) runs: that interval goes on, but the layer stops drawing at 9, where its "
        "last interval ends\n";
    EXPECT_EQ(r.err, nested);
    // The player's messages stay as they are; the reason of each failed member follows.
    const Result wrong = run(folder, "--quiet", "DEMO_ARCHIVE_PASSWORD=wrong");
    EXPECT_EQ(wrong.exit, 1);
    EXPECT_EQ(wrong.out, "Failed to unpack script.lua\n");
    EXPECT_EQ(wrong.err, "demo-check: script.lua: wrong password (CRC error)\n"
                         "data.rar: wrong password or damaged: script.lua\n");
    // Index 2 follows the order of the names above: script.lua 0, colour.png 1, grey.png 2. The
    // archive is then written again under the same name with the three members left.
    members.erase(members.begin() + 2);  // grey.png
    ASSERT_TRUE(rartest::writeFile((folder / "data.rar").string(),
                                   rartest::storedArchive(members, "e2e-secret")));
    const Result missing = run(folder, "--quiet", "DEMO_ARCHIVE_PASSWORD=e2e-secret");
    EXPECT_TRUE(missing.out.find("Failed to unpack grey.png\n") != std::string::npos) << missing.out;
    EXPECT_EQ(missing.err, "demo-check: grey.png: member missing\n"
                           "warning: script.lua line 9: texture file \"overlay.png\" fails to load: its alpha "
                           "image \"grey.png\": it cannot be unpacked from the archive\n" + nested);
}

// A missing script is named with the folder it was looked for in, on standard error and in
// the summary.
TEST_F(DemoCheck, AMissingScriptSaysWhereItWasLookedFor) {
    const fs::path folder = show("no-script");
    fs::remove(folder / "data/script.lua");
    const std::string text = "data/script.lua not found in " + fs::canonical(folder).string();
    // With --quiet standard output stays empty, so standard error has to carry the whole
    // explanation.
    Result r = run(folder, "--quiet");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, text + "\n");
    r = run(folder, "");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("script: " + text + "\n"), std::string::npos) << r.out;
}

// The data files in the order the script first reads them: the script, what it runs with
// dofile, then each texture (its alpha image after it) and scene, a failed one too, each once.
TEST_F(DemoCheck, LoadOrderListsTheDataFilesAsFirstRead) {
    const fs::path folder = show("order");
    // Copies under new names let each entry of the list be traced to one call.
    fs::copy_file(folder / "data/colour.png", folder / "data/a.png");
    fs::copy_file(folder / "data/grey.png", folder / "data/b.png");
    write(folder / "data/lib.lua", "loadtexture('b.png')\n");
    // lib.lua runs first and loads b.png, so b.png stands before a.png and the later
    // loadtexture('b.png') adds nothing. grey.png follows a.png as its alpha image, and the two
    // files that do not exist are listed as well.
    write(folder / "data/script.lua",
          "dofile('data/lib.lua')\nloadalphatexture('a.png', 'grey.png')\nloadtexture('missing.png')\n"
          "loadtexture('b.png')\nloady3d('none.y3d')\n");
    const Result r = run(folder, "--load-order");
    // The list comes after the player's own messages and takes the summary's place, although
    // --quiet is not given.
    EXPECT_EQ(r.out,
              "Failed to load texture missing.png\n"
              "Couldn't open scene data/none.y3d, does file exist?\n"
              "data file: script.lua\ndata file: lib.lua\ndata file: b.png\ndata file: a.png\n"
              "data file: grey.png\ndata file: missing.png\ndata file: none.y3d\n");
}

TEST_F(DemoCheck, Usage) {
    const fs::path folder = show("usage");
    const Result help = run(folder, "--help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("usage: demo-check [--quiet]", 0), 0u) << help.out;
    // Status 2 sets a wrong command line apart from a failed script, which gives 1. A known option
    // before the unknown one does not help, and an extra plain argument is refused too.
    for (const char* args : {"--bogus", "extra", "--quiet --loud"}) {
        const Result bad = run(folder, args);
        EXPECT_EQ(bad.exit, 2) << args;
        EXPECT_EQ(bad.out, "") << args;
        EXPECT_NE(bad.err.find("usage: demo-check"), std::string::npos) << args;
    }
}

}  // namespace
