// Runs the built demo-check in a show folder and takes its exit status and both outputs.
#pragma once
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace democheck {

struct Result {
    int exit = -1;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `scratch` holds the two output files; `environment`: assignments put before the program.
inline Result runDemoCheck(const std::filesystem::path& folder, const std::string& args,
                           const std::filesystem::path& scratch, const std::string& environment = "") {
    std::filesystem::create_directories(scratch);
    const std::filesystem::path out = scratch / "out.txt", err = scratch / "err.txt";
    const std::string command = "cd '" + folder.string() + "' && " + environment + " '" DEMO_BINARY_DIR
                                "/bin/demo-check' " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// A 16-bit mono WAV of `frames` silent-but-for-a-ramp frames at `rate` Hz.
inline void writeWav(const std::filesystem::path& path, std::uint32_t rate, std::uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { out.put(char(v)); out.put(char(v >> 8)); };
    out << "RIFF";
    u32(36 + frames * 2);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) u16(std::uint16_t(i * 7));
}

}  // namespace democheck
