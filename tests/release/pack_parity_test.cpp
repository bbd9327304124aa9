// The packed example (data.rar with the built-in password, packed 1) renders exactly the
// frames of the unpacked one.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/player/show_folder.h"

namespace {

namespace fs = std::filesystem;

// One picture is expected for each of these times, and the count at the end of the test follows
// the array's length.
const char* const kTimes[] = {"0.5", "3.5", "7", "9.9", "10.1", "12.5", "16", "22.5"};

// Returns a folder the caller must delete. The process id keeps parallel runs apart, and the tag
// keeps the two captures of one run apart.
fs::path captureAt(const fs::path& show, const std::string& tag) {
    fs::path out = fs::temp_directory_path() / ("pack-parity-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(out);
    std::vector<std::string> args = {player::captureProgram(), "--out", out.string(), "--no-overlay"};
    for (const char* t : kTimes) {
        args.push_back("--at");
        args.push_back(t);
    }
    // The bare variable name, without an equals sign, takes the password out of the environment,
    // so the packed show has to open with the built-in one.
    player::RunResult r = player::runProgram(show, args, {"DEMO_ARCHIVE_PASSWORD"}, 120);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;
    return out;
}

TEST(PackParity, PackedAndUnpackedExampleRenderTheSameFrames) {
    ASSERT_TRUE(fs::exists(fs::path(EXAMPLE_PACKED_DIR) / "data.rar"));
    ASSERT_FALSE(fs::exists(fs::path(EXAMPLE_PACKED_DIR) / "data" / "script.lua")) << "only the archive holds the show";
    fs::path unpacked = captureAt(EXAMPLE_SHOW_DIR, "unpacked"), packed = captureAt(EXAMPLE_PACKED_DIR, "packed");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(unpacked)) {
        std::string name = entry.path().filename().string();
        std::string a = player::fileBytes(entry.path()), b = player::fileBytes(packed / name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name << " differs between the packed and the unpacked show";
        ++compared;
    }
    // Without this count, two captures that wrote nothing would pass, since the loop would have
    // nothing to compare.
    EXPECT_EQ(compared, static_cast<int>(std::size(kTimes)));
    fs::remove_all(unpacked);
    fs::remove_all(packed);
}

}  // namespace
