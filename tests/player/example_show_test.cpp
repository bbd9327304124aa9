// The example show as built: it runs without a message, sounds, and its quarter second of
// clear (show time 10 to 10.25) leaves only the clear colour and the logo.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

TEST(ExampleShow, PlaysWithItsMusicAndItsClearInterval) {
    const fs::path out = fs::temp_directory_path() / ("player-example-" + std::to_string(getpid()));
    fs::remove_all(out);
    RunResult r = runProgram(EXAMPLE_SHOW_DIR, {captureProgram(), "--out", out.string(), "--no-overlay",
                                                "--at", "9.9", "--at", "10.1"}, {}, 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;
    const Picture before = loadPng(out / "at-9.900.png"), during = loadPng(out / "at-10.100.png");
    ASSERT_TRUE(before.valid() && during.valid());
    const std::uint32_t clear = 0x0C061C;  // setclearcolor(12, 6, 28, 255)
    for (auto [x, y] : {std::pair{2, 2}, {637, 2}, {2, 477}, {637, 477}, {320, 20}}) {
        EXPECT_EQ(hex(during.at(x, y)), hex(clear)) << x << "," << y;
        EXPECT_NE(hex(before.at(x, y)), hex(clear)) << x << "," << y;
    }
    r = runProgram(EXAMPLE_SHOW_DIR, {captureProgram(), "--out", out.string(), "--size", "100x100",
                                      "--from", "0", "--to", "0.5", "--fps", "10"}, {}, 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(fs::file_size(out / "music.wav"), 44u + 4u * 44100u / 2u - 1u);
    fs::remove_all(out);
}

}  // namespace
}  // namespace player
