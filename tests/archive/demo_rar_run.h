// Runs the demo-rar program in a folder (DEMO_RAR_EXE names it), for the tool's tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/archive/archive_test_support.h"

namespace rartest {

struct ToolRun {
    int exit = -1;
    std::string out, err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `env`: assignments put before the program on the command line ("" for none).
inline ToolRun demoRar(const std::string& folder, const std::vector<std::string>& args,
                       const std::string& env = "") {
    std::string errFile = folder + "/.stderr";
    std::string cmd = "cd " + quote(folder) + " && " + env + " " + quote(DEMO_RAR_EXE);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " 2>" + quote(errFile);
    ToolRun r;
    std::FILE* p = popen(cmd.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
    int status = pclose(p);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readText(errFile);
    std::remove(errFile.c_str());
    return r;
}

}  // namespace rartest
