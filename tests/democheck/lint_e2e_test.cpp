// demo-check as the show's linter: every warning of a fixture show with the line of its call,
// in line order, the exit status with and without --strict, and a clean show without any.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int exit = -1;
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Result check(const fs::path& show, const std::string& args) {
    const fs::path tmp = fs::temp_directory_path() / ("lint-e2e-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    const std::string command = "cd '" + show.string() + "' && '" DEMO_BINARY_DIR "/bin/demo-check' " +
                                args + " >'" + (tmp / "out").string() + "' 2>'" + (tmp / "err").string() + "'";
    const int status = std::system(command.c_str());
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(tmp / "out"), slurp(tmp / "err")};
    fs::remove_all(tmp);
    return r;
}

const fs::path kLintShow = fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/lint";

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
                  "this start ends it\n" +
              p + "12: layer 1 stops at 4, before its start at 8 (data/script.lua line 12)\n" +
              p + "13: setimagecolor is given 4 arguments but reads 6: the missing ones read as 0\n" +
              p + "15: setimagepos: the key at 2 comes after one at 5 (keys of a track are best given in "
                  "time order)\n" +
              p + "16: setimagescale is given the show time nan\n" +
              p + "17: scene file \"gone.y3d\" fails to load: it is missing\n" +
              p + "18: music file \"gone.ogg\" fails to load: it is missing\n" +
              p + "19: setimagecolor: colour component -1 lies outside 0 to 255 and spills into the "
                  "neighbouring channel\n" +
              p + "19: setimagecolor: colour component 256 lies outside 0 to 255 and spills into the "
                  "neighbouring channel\n");
    // The player's own console output is unchanged.
    EXPECT_EQ(r.out,
              "No demo.ini, defaulting to unpacked data\nFailed to load texture missing.png\n"
              "Failed to load texture fake.png\nCouldn't open scene data/gone.y3d, does file exist?\n");
    EXPECT_EQ(check(kLintShow, "--quiet --strict").exit, 1);
}

TEST(DemoCheckLint, ACleanShowHasNoWarningsEvenWithStrictAndListsItsKeys) {
    const fs::path show = fs::temp_directory_path() / ("lint-clean-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    fs::copy_file(kLintShow / "data/colour.png", show / "data/colour.png", fs::copy_options::overwrite_existing);
    std::ofstream(show / "data/script.lua")
        << "loadtexture('colour.png')\nl = layer(0, 'colour.png')\nstart(0, l) stop(5, l) start(6, l)\n"
           "setimagecolor(0, l, 255, 255, 255, 255)\nsetimagecolor(2, l, 0, 0, 0, 0)\nsetendtime(9)\n";
    std::ofstream(show / "demo.ini") << "";
    const Result r = check(show, "--quiet --strict");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // --keys: every key with its time and values, the default keys first.
    const Result keys = check(show, "--quiet --keys");
    EXPECT_EQ(keys.out,
              "--- keys ---\n"
              "  layer 0 colour:\n    0: 255, 255, 255, 255\n    0: 255, 255, 255, 255\n    2: 0, 0, 0, 0\n"
              "  layer 0 position:\n    0: 320, 240, 0\n"
              "  layer 0 scale:\n    0: 1, 1, 0\n"
              "  layer 0 pivot:\n"
              "  layer 0 rotation:\n    0: 0\n");
    fs::remove_all(show);
}

// Why a texture did not load, with the size and the limit where the size is the reason.
TEST(DemoCheckLint, TexturesThatCannotBeMadeSayWhyWithTheirSize) {
    const fs::path show = fs::temp_directory_path() / ("lint-sizes-" + std::to_string(::getpid()));
    fs::create_directories(show / "data");
    auto png = [](std::uint32_t w, std::uint32_t h) {
        std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (std::uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) b += char(v >> s & 0xFF);
        return b + std::string("\x08\x06\0\0\0", 5) + "cut here";
    };
    std::ofstream(show / "data/huge.png", std::ios::binary) << png(20000, 300);
    std::ofstream(show / "data/broken.png", std::ios::binary) << png(16, 16);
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

}  // namespace
