// Whole processes from exec to exit on SDL's offscreen driver, against the smallest SDL2 +
// OpenGL program that shows one frame (startup_bare), measured in the same run, rounds
// alternating:
//   - the player on a copy of the example show that ends after its first frame
//     (`setendtime(0)` appended to the script: the frame at show time 0 is drawn, the next
//     one is past the end), so the process is start-up, the first frame and the teardown;
//   - demo-capture --at 0 on the example show (its whole process: one picture written).
// Usage: startup_bench [ROUNDS] [--also PLAYER DEMO_CAPTURE]...
// Each --also pair (say, the programs of an earlier build) is measured in the same rounds,
// so that two builds compare on the same machine load.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace {

namespace fs = std::filesystem;

// Runs `argv` in `folder` with its output discarded; the wall time in ms, or -1 when the
// program could not run or failed.
double runMs(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const double ms = bench::seconds(std::chrono::steady_clock::now() - t0) * 1000;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

struct Programs {
    std::string player, capture;
    std::vector<double> playerMs, captureMs;
};

int main(int argc, char** argv) {
    int rounds = 15;
    std::vector<Programs> programs{{PLAYER, DEMO_CAPTURE, {}, {}}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--also" && i + 2 < argc) {
            // The programs run in the show's folder: paths from here are made absolute.
            programs.push_back({fs::absolute(argv[i + 1]).string(), fs::absolute(argv[i + 2]).string(), {}, {}});
            i += 2;
        } else if (i == 1 && std::atoi(argv[i]) > 0) {
            rounds = std::max(3, std::atoi(argv[i]));
        } else {
            std::fprintf(stderr, "usage: startup_bench [ROUNDS] [--also PLAYER DEMO_CAPTURE]...\n");
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const fs::path work = fs::temp_directory_path() / ("startup-bench-" + std::to_string(getpid()));
    const fs::path show = work / "show";
    fs::create_directories(work);
    fs::copy(EXAMPLE_SHOW_DIR, show, fs::copy_options::recursive);
    std::ofstream(show / "data/script.lua", std::ios::app) << "\nsetendtime(0)\n";
    const std::string captureOut = (work / "capture").string();

    std::vector<double> bare;
    for (int i = 0; i < rounds; ++i) {
        const double b = runMs({STARTUP_BARE}, work.string());
        if (b < 0) {
            std::fprintf(stderr, "startup_bench: the bare program failed\n");
            fs::remove_all(work);
            return 1;
        }
        bare.push_back(b);
        for (Programs& p : programs) {
            const double pm = runMs({p.player}, show.string());
            const double cm = runMs({p.capture, "--out", captureOut, "--at", "0", "--no-overlay"}, EXAMPLE_SHOW_DIR);
            if (pm < 0 || cm < 0) {
                std::fprintf(stderr, "startup_bench: a program failed (%s %.0f, %s %.0f)\n", p.player.c_str(), pm,
                             p.capture.c_str(), cm);
                fs::remove_all(work);
                return 1;
            }
            p.playerMs.push_back(pm);
            p.captureMs.push_back(cm);
        }
    }
    fs::remove_all(work);
    const double b = bench::median(bare);
    std::printf("whole process, offscreen driver, median of %d alternating rounds\n", rounds);
    std::printf("  bare SDL2 + OpenGL frame: %.1f ms\n", b);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Programs& p = programs[i];
        if (i > 0) std::printf("  --also %s, %s:\n", p.player.c_str(), p.capture.c_str());
        const double pm = bench::median(p.playerMs), cm = bench::median(p.captureMs);
        std::printf("  player, example show to its first frame and out: %.1f ms, ratio %.2f\n", pm, pm / b);
        std::printf("  demo-capture --at 0 of the example show: %.1f ms, ratio %.2f\n", cm, cm / b);
    }
    return 0;
}
