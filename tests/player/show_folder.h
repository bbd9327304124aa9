// Show folders made by a test, and the player's programs run in them as a user would:
// their own process, working directory, environment, output and exit status.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace player {

namespace fs = std::filesystem;

// Environment changes of one run: "NAME=value" sets, a bare "NAME" removes.
using EnvChanges = std::vector<std::string>;

struct RunResult {
    bool exited = false;    // ended by itself (not killed by the test)
    int exitCode = -1;      // its status when it exited
    std::string out, err;   // standard output and error
};

// A program started in the background; killed by the destructor if still running.
class Process {
public:
    Process(const fs::path& dir, const std::vector<std::string>& argv, const EnvChanges& env);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits up to `seconds` for the end; true when the program has ended.
    bool waitFor(double seconds);
    bool running();
    // Ends the program (SIGKILL) if it still runs, and collects it.
    void kill();
    // Asks the program to close (SIGTERM, as a session ending does).
    void terminate();
    // Interrupts it (SIGINT, as Ctrl+C in its terminal does).
    void interrupt();
    // Exit status and output; call after the program ended.
    RunResult result() const;
    std::string outputSoFar() const;
    std::string errorSoFar() const;

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = 0;
    fs::path outFile_, errFile_;
};

// Runs a program to its end or until `seconds` pass (then it is killed: exited is false).
RunResult runProgram(const fs::path& dir, const std::vector<std::string>& argv,
                     const EnvChanges& env, double seconds);

// The programs under test.
std::string demoProgram();
std::string captureProgram();

using Shader = std::function<std::uint32_t(int x, int y)>;  // 0xAARRGGBB

// A temporary show folder with an empty data/ folder, removed at the end of the test.
class ShowFolder {
public:
    ShowFolder();
    ~ShowFolder();
    const fs::path& path() const { return dir_; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

    void write(const std::string& name, const std::string& text) const;
    void script(const std::string& text) const { write("data/script.lua", text); }
    bool png(const std::string& name, int width, int height, const Shader& shade) const;
    bool png(const std::string& name, int width, int height, std::uint32_t argb) const;
    // data.rar holding these members, stored and enciphered when a password is given.
    bool archive(const std::vector<std::pair<std::string, std::string>>& files,
                 const std::string& password) const;
    std::string read(const std::string& name) const;
    void remove(const std::string& name) const;

    // demo-capture in this folder with the given arguments ("--out out" is added).
    RunResult capture(const std::string& args, const EnvChanges& env = {}) const;
    // The player in this folder, killed after `seconds`.
    RunResult play(const EnvChanges& env, double seconds) const;

private:
    fs::path dir_;
};

// Bytes of a file, for archive members.
std::string fileBytes(const fs::path& path);

}  // namespace player
