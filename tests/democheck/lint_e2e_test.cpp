// demo-check as the show's linter: every warning of a fixture show with the line of its call,
// in line order, the exit status with and without --strict, and a clean show without any.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scene/y3d_writer.h"
#include "tests/democheck/demo_check_run.h"

namespace fs = std::filesystem;

namespace {

using democheck::Result;

// Runs demo-check on a show with a scratch folder of its own, which is removed as soon as the
// result is in hand. The scratch name starts differently from the show folders the tests make, so
// clearing it cannot take a show away between two runs. The show itself belongs to the caller, who
// removes it if it was temporary.
Result check(const fs::path& show, const std::string& args) {
    const fs::path tmp = fs::temp_directory_path() / ("lint-e2e-" + std::to_string(::getpid()));
    const Result r = democheck::runDemoCheck(show, args, tmp);
    fs::remove_all(tmp);
    return r;
}

// This show is checked where it lies in the source tree, not in a copy, so tests may read from it
// but must not write to it. Several of them borrow its colour.png.
const fs::path kLintShow = fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/lint";

// The whole of standard error is compared, so an extra warning, a lost one or another order fails.
// Without --strict even this many warnings leave the exit status at 0.
TEST(DemoCheckLint, WarnsAboutEveryMistakeWithItsLine) {
    const Result r = check(kLintShow, "--quiet");
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string p = "warning: data/script.lua line ";
    EXPECT_EQ(r.err,
              p + "3: setclearcolor: colour component 300 lies outside 0 to 255 and spills into the "
                  "neighbouring channel\n" +
              p + "4: layer names texture \"colour.png\", which is loaded only later, at data/script.lua line 5\n" +
              p + "6: layer names texture \"Colour.png\", which is never loaded; \"colour.png\" differs only in "
                  "letter case (names are case sensitive)\n" +
              p + "7: layer names texture \"nothere.png\", which is never loaded\n" +
              p + "7: layer 2 is never started\n" +
              p + "8: texture file \"missing.png\" fails to load: it is missing\n" +
              p + "9: texture file \"fake.png\" fails to load: it is not an image\n" +
              p + "11: layer 0 starts again at 5 while its interval from 0 (data/script.lua line 10) runs: "
                  "that interval goes on, and this one draws only after it ends\n" +
              p + "12: layer 1 stops at 4, before its start at 8 (data/script.lua line 12)\n" +
              p + "13: setimagecolor is given 4 arguments but reads 6: the missing ones read as 0\n" +
              p + "15: setimagepos: the key at 2 comes after one at 5 (keys of a track are best given in "
                  "time order)\n" +
              p + "15: setimagepos: the first position key of layer 0 is at 2, after the layer starts at 0 "
                  "(data/script.lua line 10): until then the track runs from its default key (320, 240 at 0)\n" +
              p + "16: setimagescale is given the show time nan\n" +
              p + "17: scene file \"gone.y3d\" fails to load: it is missing\n" +
              p + "18: music file \"gone.ogg\" fails to load: it is missing\n" +
              p + "19: setimagecolor: colour component -1 lies outside 0 to 255 and spills into the "
                  "neighbouring channel\n" +
              p + "19: setimagecolor: colour component 256 lies outside 0 to 255 and spills into the "
                  "neighbouring channel\n");
    // The player's own console output is unchanged.
    EXPECT_EQ(r.out,
              "Failed to load texture missing.png\n"
              "Failed to load texture fake.png\nCouldn't open scene data/gone.y3d, does file exist?\n");
    // The same show again: --strict turns the warnings into a failing status.
    EXPECT_EQ(check(kLintShow, "--quiet --strict").exit, 1);
}

TEST(DemoCheckLint, ACleanShowHasNoWarningsEvenWithStrictAndListsItsKeys) {
    const fs::path show = fs::temp_directory_path() / ("lint-clean-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    fs::copy_file(kLintShow / "data/colour.png", show / "data/colour.png", fs::copy_options::overwrite_existing);
    // Each call keeps clear of a warning: the layer stops at 5 before it starts again at 6, its
    // first colour key is at its start, the keys come in time order, and the colour calls give all
    // six arguments.
    std::ofstream(show / "data/script.lua")
        << "loadtexture('colour.png')\nl = layer(0, 'colour.png')\nstart(0, l) stop(5, l) start(6, l)\n"
           "setimagecolor(0, l, 255, 255, 255, 255)\nsetimagecolor(2, l, 0, 0, 0, 0)\nsetendtime(9)\n";
    // An empty demo.ini is enough for the show to be read unpacked from data/.
    std::ofstream(show / "demo.ini") << "";
    const Result r = check(show, "--quiet --strict");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // --keys: every key with its time and values, the default keys first.
    const Result keys = check(show, "--quiet --keys");
    // Colour lists time 0 twice: first the default key, then the script's own key at 0, which is
    // added and does not replace it. Tracks the script never sets show their default key alone,
    // and pivot, which has none, shows just its heading.
    EXPECT_EQ(keys.out,
              "--- keys ---\n"
              "  layer 0 colour:\n    0: 255, 255, 255, 255\n    0: 255, 255, 255, 255\n    2: 0, 0, 0, 0\n"
              "  layer 0 position:\n    0: 320, 240, 0\n"
              "  layer 0 scale:\n    0: 1, 1, 0\n"
              "  layer 0 pivot:\n"
              "  layer 0 rotation:\n    0: 0\n");
    fs::remove_all(show);
}

// 2.5 s at 8000 Hz mono: 40000 bytes over 2 whole seconds, so the player's byte rate is 20000
// a second where 16000 would be exact, and a start of 2 s already lies past the end.
TEST(DemoCheckLint, MusicLengthStartAndAStartPastItsEnd) {
    const fs::path show = fs::temp_directory_path() / ("lint-music-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    // 20000 samples at 8000 a second make 2.5 s, and two bytes a sample make the 40000 bytes.
    democheck::writeWav(show / "data/tune.wav", 8000, 20000);
    std::ofstream(show / "demo.ini") << "";
    struct Case {
        const char* times;  // the script's lines before loadmusic
        const char* start;  // the summary's "music start" line
        const char* warning;
    } const cases[] = {
        {"setmusicstarttime(1)\nsetstarttime(0.5)\n",
         "music start: 1.5 s (music start time + start time): byte 30000 at 20000 bytes a second, "
         "1.875 s into the music\n",
         ""},
        {"setstarttime(0)\nsetmusicstarttime(2)\n",
         "music start: 2 s (music start time + start time): byte 40000 at 20000 bytes a second, past "
         "the music's end: it starts at 0 s\n",
         "warning: data/script.lua line 2: the music starts at 2 s (music start time + start time), past "
         "the end of \"data/tune.wav\" (2.500 s) as the player computes it (byte 40000 of 40000 at 20000 "
         "bytes a second): the music then starts at 0 s\n"},
        {"setstarttime(7)\n",
         "music start: 7 s (music start time + start time): byte 140000 at 20000 bytes a second, past "
         "the music's end: it starts at 0 s\n",
         "warning: data/script.lua line 1: the music starts at 7 s (music start time + start time), past "
         "the end of \"data/tune.wav\" (2.500 s) as the player computes it (byte 140000 of 40000 at 20000 "
         "bytes a second): the music then starts at 0 s\n"},
    };
    // The cases share one folder; opening the script for writing empties it, so nothing of the
    // case before remains. These runs go without --quiet because the music lines are part of the
    // summary.
    for (const Case& c : cases) {
        std::ofstream(show / "data/script.lua") << c.times << "loadmusic('data/tune.wav')\n";
        const Result r = check(show, "");
        EXPECT_EQ(r.exit, 0) << c.times << r.err;
        EXPECT_EQ(r.err, c.warning) << c.times;
        EXPECT_NE(r.out.find("music: \"data/tune.wav\" 2.500 s, 8000 Hz, mono\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.start), std::string::npos) << c.times << r.out;
    }
    // A music file that does not decode is said so, not given a length.
    std::ofstream(show / "data/tune.wav") << "not a sound";
    // Written again without the start times of the last case, so that the undecodable file is all
    // the script has to offer.
    std::ofstream(show / "data/script.lua") << "loadmusic('data/tune.wav')\n";
    const Result broken = check(show, "");
    EXPECT_NE(broken.out.find("music: \"data/tune.wav\" does not load (the show is silent)\n"),
              std::string::npos) << broken.out;
    fs::remove_all(show);
}

// Why a texture did not load, with the size and the limit where the size is the reason.
TEST(DemoCheckLint, TexturesThatCannotBeMadeSayWhyWithTheirSize) {
    const fs::path show = fs::temp_directory_path() / ("lint-sizes-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    // Makes the start of a PNG file: signature, header chunk and the given size, then text where
    // the rest should be. The header can be read for its size, but the picture cannot be decoded.
    auto png = [](std::uint32_t w, std::uint32_t h) {
        // The length is given because the literal holds zero bytes, at the first of which a plain
        // C string would end.
        std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (std::uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) b += char(v >> s & 0xFF);
        return b + std::string("\x08\x06\0\0\0", 5) + "cut here";
    };
    // Both files are cut off in the same way, so the size alone decides the message: a width of
    // 20000 is over the limit of 16384, whereas 16 x 16 passes that check and then fails to
    // decode.
    std::ofstream(show / "data/huge.png", std::ios::binary) << png(20000, 300);
    std::ofstream(show / "data/broken.png", std::ios::binary) << png(16, 16);
    // Capture textures have a smaller limit than files, the device's 4096. 5000 lies above it and
    // 0 below the least side of 1, while 'fine' sits exactly on the limit and must give no
    // warning.
    std::ofstream(show / "data/script.lua")
        << "loadtexture('huge.png')\nloadtexture('broken.png')\n"
           "createcapturetexture('big', 5000, 5000)\ncreatecapturetexture('flat', 0, 64)\n"
           "createcapturetexture('fine', 4096, 64)\n";
    std::ofstream(show / "demo.ini") << "";
    const Result r = check(show, "--quiet");
    const std::string p = "warning: data/script.lua line ";
    EXPECT_EQ(r.err,
              p + "1: texture file \"huge.png\" fails to load: it is too large: 20000 x 300, the limit "
                  "is 16384 a side\n" +
              p + "2: texture file \"broken.png\" fails to load: it is damaged: it does not decode\n" +
              p + "3: capture texture \"big\" of 5000 x 5000 could not be created: larger than the "
                  "device's largest texture side, 4096\n" +
              p + "4: capture texture \"flat\" of 0 x 64 could not be created: sides must be 1 or more\n");
    fs::remove_all(show);
}

// README's first show (the lua block under "## Writing a show") runs without a warning.
TEST(DemoCheckLint, TheReadmesFirstShowRunsWithoutWarnings) {
    const std::string readme = democheck::slurp(fs::path(DEMO_SOURCE_DIR) / "README.md");
    // The line ends on both sides tie the match to a whole heading line, not to a mention of it in
    // the text.
    const std::size_t section = readme.find("\n## Writing a show\n");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the section, so an earlier lua block is passed over. 7 is the length of
    // the opening fence with its line end. If that fence is not found, begin + 7 wraps round to 6,
    // still a valid place to search from, and the checks below end the test before either position
    // is used.
    const std::size_t begin = readme.find("```lua\n", section), end = readme.find("```\n", begin + 7);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string script = readme.substr(begin + 7, end - begin - 7);
    // The block keeps the line end before its closing fence, so counting line ends counts its
    // lines: a first show is held to ten.
    EXPECT_LE(std::count(script.begin(), script.end(), '\n'), 10) << script;
    const fs::path show = fs::temp_directory_path() / ("lint-first-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    // The README's script names logo.png, so any picture that loads will do under that name.
    fs::copy_file(kLintShow / "data/colour.png", show / "data/logo.png", fs::copy_options::overwrite_existing);
    std::ofstream(show / "data/script.lua") << script;
    // No demo.ini is written here. The player's remark about that goes to standard output, so
    // standard error can still be expected empty.
    const Result r = check(show, "--strict");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("arguments: texture \"logo.png\" (0), blend 5, 6, filter linear"), std::string::npos)
        << r.out;
    fs::remove_all(show);
}

// A scene with the cameras "front" and "side" and nothing else.
void writeTwoCameraScene(const fs::path& path) {
    // Each begin needs its end: the one in the loop closes a camera and the one after it the group
    // around both. The cameras are written in the order in which the warnings later name them.
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    for (const char* name : {"front", "side"}) {
        w.beginCamera({});
        w.nodeHeader(name, name[0] == 'f' ? 1 : 2, -1, -1);
        w.end();
    }
    w.end();
    // A gtest ASSERT returns from the function it stands in, which is why this helper has to
    // return void.
    ASSERT_TRUE(w.writeFile(path.string()));
}

// The mistakes whose first message leaves the author guessing: each gets the line and what
// would be right (the kinds there are, the scene's cameras, the nearest name, the folder a
// function reads from), and a fade-in that first fades out is told from its default key.
TEST(DemoCheckLint, HintsNameTheLineAndWhatWouldBeRight) {
    const fs::path show = fs::temp_directory_path() / ("lint-hints-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    // The cases below depend on where these files lie: colour.png, room.y3d and tune.wav are
    // inside data/, so that a path with the folder wrongly added or left out can be recognised.
    fs::copy_file(kLintShow / "data/colour.png", show / "data/colour.png", fs::copy_options::overwrite_existing);
    writeTwoCameraScene(show / "data/room.y3d");
    democheck::writeWav(show / "data/tune.wav", 8000, 8000);
    // This picture goes beside data/, not into it, for the case of a texture that exists in the
    // show folder but out of loadtexture's reach.
    fs::copy_file(kLintShow / "data/colour.png", show / "logo.png", fs::copy_options::overwrite_existing);
    std::ofstream(show / "demo.ini") << "";
    const std::string p = "warning: data/script.lua line ";
    struct Case {
        const char* script;
        // A std::string, as the expected text is put together with the prefix p at run time. An
        // empty one means that no warning may appear.
        std::string warnings;
    } const cases[] = {
        {"l = layer(0)\nsetimagecolour(0, l, 1, 2, 3, 4)\n",
         p + "2: setimagecolour is not a script function: did you mean setimagecolor?\n"},
        {"x = 1\nl = layer(5, 'colour.png')\n",
         p + "2: layer: there is no effect kind 5; the kinds are 0 image, 2 scene, 3 capture, 4 muglu (grid warp)\n"},
        {"loadtexture('colour.png')\nl = layer(0, 'color.png')\nstart(0, l)\n",
         p + "2: layer names texture \"color.png\", which is never loaded: did you mean \"colour.png\"?\n"},
        {"l = layer(2, 'room.y3d', 'front')\nloady3d('room.y3d')\n",
         p + "1: layer names scene \"room.y3d\", which is loaded only later, at data/script.lua line 2\n"},
        {"loady3d('room.y3d')\nl = layer(2, 'rom.y3d', 'front')\n",
         p + "2: layer names scene \"rom.y3d\", which is never loaded: did you mean \"room.y3d\"?\n"},
        // A scene whose file failed to load is no scene "loaded only later": the player's
        // "Couldn't open scene" line says it all (the script stops at the layer).
        {"loady3d('gone.y3d')\nl = layer(2, 'gone.y3d', 'front')\n", ""},
        {"loady3d('room.y3d')\nl = layer(2, 'room.y3d', 'back')\n",
         p + "2: layer names camera \"back\", which scene \"room.y3d\" lacks: its cameras are \"front\", \"side\"\n"},
        {"loady3d('room.y3d')\nl = layer(2, 'room.y3d')\n",
         p + "2: layer names scene \"room.y3d\" but no camera: its cameras are \"front\", \"side\"\n"},
        {"loadtexture('data/colour.png')\n",
         p + "1: texture file \"data/colour.png\" fails to load: it is missing: loadtexture reads from data/, so "
             "this is data/data/colour.png; \"colour.png\" names data/colour.png\n"},
        {"loadtexture('logo.png')\n",
         p + "1: texture file \"logo.png\" fails to load: it is missing: loadtexture reads from data/, and "
             "logo.png lies in the show folder, outside data/\n"},
        {"loadmusic('tune.wav')\n",
         p + "1: music file \"tune.wav\" fails to load: it is missing: loadmusic paths are relative to the show "
             "folder, not data/; \"data/tune.wav\" names data/tune.wav\n"},
        // A fade-in from the layer's start: the default key (alpha 255 at 0) shows it first.
        {"loadtexture('colour.png')\nl = layer(0, 'colour.png')\nstart(0, l)\n"
         "setimagecolor(5, l, 255, 255, 255, 255)\nsetimagecolor(2, l, 255, 255, 255, 0)\n",
         p + "5: setimagecolor: the key at 2 comes after one at 5 (keys of a track are best given in time order)\n" +
             p + "5: setimagecolor: the first colour key of layer 0 is at 2, after the layer starts at 0 "
                 "(data/script.lua line 3): until then the track runs from its default key (255, 255, 255, 255 at 0)\n"},
        // No warning: a first key at the start, one equal to the default, a layer starting later.
        {"loadtexture('colour.png')\nl = layer(0, 'colour.png')\nstart(0, l)\n"
         "setimagecolor(0, l, 255, 255, 255, 0)\nsetimagecolor(2, l, 255, 255, 255, 255)\n"
         "setimagepos(3, l, 320, 240)\nm = layer(0, 'colour.png')\nstart(4, m)\nsetimagescale(1, m, 2, 2)\n",
         ""},
    };
    for (const Case& c : cases) {
        std::ofstream(show / "data/script.lua") << c.script;
        const Result r = check(show, "--quiet");
        // Scripts that stop with an error print that first, so the comparison starts at the first
        // "warning:". If there is none, the substring starts at the end of the text and is empty,
        // to match a case without warnings. The exit status is left unchecked because it differs
        // between the cases.
        EXPECT_EQ(r.err.substr(r.err.find("warning:") == std::string::npos ? r.err.size() : r.err.find("warning:")),
                  c.warnings)
            << c.script << r.err;
    }
    fs::remove_all(show);
}

// Files the packed player cannot tell apart, and a pair that it can.
TEST(DemoCheckLint, FilesThePackedShowCannotTellApart) {
    const fs::path show = fs::temp_directory_path() / ("lint-names-" + std::to_string(::getpid()));
    fs::create_directories(show / "data/tex");
    // Each file holds just its own name as content, since the script loads none of them and the
    // names alone matter. Logo.png and logo.png differ only in case, so the file system must be
    // case sensitive to hold both.
    for (const char* name : {"Logo.png", "logo.png", "tex/a.png", "tex_a.png", "tex-a.png"})
        std::ofstream(show / "data" / name) << name;
    std::ofstream(show / "data/script.lua") << "setendtime(1)\n";
    std::ofstream(show / "demo.ini") << "";
    const Result r = check(show, "--quiet --strict");
    // The clash counts as a warning for --strict although the script itself makes no mistake.
    EXPECT_EQ(r.exit, 1) << r.err;
    const std::string rule = " are one member to the packed player (archive names match without regard to case, "
                             "and \\ / _ alike): it would show ";
    // Only two pairs are named. tex/a.png and tex_a.png match because / and _ count as the same
    // character, while tex-a.png stays apart because - does not. In both pairs the file named
    // first is the one that would be shown for either name.
    EXPECT_EQ(r.err, "warning: data/Logo.png and data/logo.png" + rule + "data/Logo.png for both\n" +
                     "warning: data/tex/a.png and data/tex_a.png" + rule + "data/tex/a.png for both\n");
    fs::remove_all(show);
}

}  // namespace
