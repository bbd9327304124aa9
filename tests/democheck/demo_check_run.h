// Runs the built demo-check in a show folder and takes its exit status and both outputs.
#pragma once
#include <sys/wait.h>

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

}  // namespace democheck
