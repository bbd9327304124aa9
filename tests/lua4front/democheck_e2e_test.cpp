// demo-check on a show whose script leans on Lua 4.0: the player's own script load sees 4.0's
// meaning (a comparison passed to `clear` is 1 or nil, upvalues are frozen per layer).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DemoCheck40, ShowScriptWrittenFor40) {
    const fs::path root = fs::temp_directory_path() / ("lua4front-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/good", root, fs::copy_options::recursive);
    fs::copy_file(fs::path(DEMO_SOURCE_DIR) / "tests/lua4front/shows/script40.lua", root / "data/script.lua",
                  fs::copy_options::overwrite_existing);
    const std::string command = "cd '" + root.string() + "' && '" DEMO_BINARY_DIR "/bin/demo-check' >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(root / "err.txt"), "");
    EXPECT_EQ(slurp(root / "out.txt"),
              "layers 3, third at 0.3333333333333333\n"
              "1\tnil\n"
              "--- summary ---\n"
              "script: ran\n"
              "start time: 0\n"
              "end time: 10\n"
              "music start time: 0\n"
              "clear colour: 0x00000000\n"
              "layers: 3\n"
              "  layer 0: kind 0 (image)\n"
              "    arguments: texture \"colour.png\" (0), blend 2, 1, filter linear\n"
              "    intervals: [1, end of show] clears depth\n"
              "    keys: colour 1 position 3 scale 1 pivot 0 rotation 1\n"
              "  layer 1: kind 0 (image)\n"
              "    arguments: texture \"colour.png\" (0), blend 2, 1, filter linear\n"
              "    intervals: [2, end of show] clears target and depth\n"
              "    keys: colour 1 position 3 scale 1 pivot 0 rotation 1\n"
              "  layer 2: kind 0 (image)\n"
              "    arguments: texture \"colour.png\" (0), blend 2, 1, filter linear\n"
              "    intervals: [3, end of show] clears target and depth\n"
              "    keys: colour 1 position 3 scale 1 pivot 0 rotation 1\n"
              "textures: 1\n"
              "  texture 0: \"colour.png\" file 8x8\n"
              "scenes: 0\n");
    fs::remove_all(root);
}

// A script that recurses without end in return position, as 4.0 runs it: no tail call, so the
// stack runs out, the protected call gives nil, the unprotected one ends the script; and
// demo-check returns (it looped for ever while 5.1 made tail calls).
TEST(DemoCheck40, EndlessReturnCallEndsInStackOverflow) {
    const fs::path root = fs::temp_directory_path() / ("lua4front-e2e-rec-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(fs::path(DEMO_SOURCE_DIR) / "tests/democheck/shows/good", root, fs::copy_options::recursive);
    std::ofstream(root / "data/script.lua", std::ios::binary)
        << "function f(n) return f(n + 1) end\nprint(call(f, {1}, 'x'))\nf(1)\nprint('not reached')\n";
    const std::string command = "cd '" + root.string() + "' && timeout 60 '" DEMO_BINARY_DIR
                                "/bin/demo-check' --quiet >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(slurp(root / "out.txt"), "nil\n");
    EXPECT_EQ(slurp(root / "err.txt"), "error: stack overflow\nerror: stack overflow\n");
    fs::remove_all(root);
}

}  // namespace
