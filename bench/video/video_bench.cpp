// demo-capture's throughput at 1920 x 1080 on the example show, in one run: frames per
// second of drawing alone (the baseline), of the PNG sequence and of the video to .mp4, and
// their ratios to the baseline. The process binds itself (and so every thread the player,
// the GL driver, the workers and the encoder start) to the idlest CPUs first, 4 by default.
// Each round measures the three in turn; the best of the rounds counts, as the machine may
// be shared.
//
// Usage: video_bench [FRAMES] [--cores N] [--rounds N] [--only draw|png|video]
//   FRAMES 150 by default; --cores 0 leaves the process on every CPU it may use.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/video/cpu_pinning.h"
#include "tools/demo-capture/capture_sequence.h"
#include "tools/demo-capture/capture_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kWidth = 1920, kHeight = 1080;
constexpr double kFps = 30.0, kFrom = 2.0;
// The index here is the mode number used by --only, Bench::run and the arrays in main, so the
// order must match theirs; 0 is the baseline the others are divided by.
const char* const kModes[] = {"draw", "png", "video"};
constexpr int kModeCount = 3;

struct Args {
    unsigned frames = 150, cores = 4, rounds = 3;
    int only = -1;  // a mode's index, or -1 for all
};

struct Figure {
    double fps = 0, cpus = 0;  // frames per second; CPUs busy on average (CPU time / wall time)
};

const char* neverStop() { return nullptr; }

// Counts the CPU time of all the process's threads, so over an interval it can grow faster than
// wall time.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

bool parseArgs(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, matches none of the valued branches and ends in
        // the usage message.
        const bool valued = i + 1 < argc;
        if (arg == "--cores" && valued) {
            a.cores = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (arg == "--rounds" && valued) {
            a.rounds = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (arg == "--only" && valued) {
            const std::string m = argv[++i];
            for (int k = 0; k < kModeCount; ++k)
                if (m == kModes[k]) a.only = k;
            if (a.only < 0) return false;
        } else if (!arg.empty() && arg[0] != '-') {
            a.frames = static_cast<unsigned>(std::atoi(arg.c_str()));
        } else {
            return false;
        }
    }
    // Two frames are the fewest that give a capture a time range longer than zero, as it ends
    // (frames - 1) / kFps after its start.
    return a.frames >= 2;
}

// Runs one capture with the tool's messages (progress) held back; shown when it fails.
bool captureQuietly(CaptureSession& session, const CaptureOptions& o, const std::string& log) {
    std::fflush(stderr);
    // The redirection works on descriptor 2 itself, so it also catches output from libraries that
    // bypass this program's stderr stream. The flushes on both sides keep buffered text with the
    // destination it was written for.
    const int saved = dup(2), file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    const int rc = captureSequence(session, o, neverStop);
    std::fflush(stderr);
    // Descriptor 2 has to be back in place before the failure line below is printed, or that line
    // would go into the log.
    dup2(saved, 2);
    close(saved);
    if (rc != 0) std::fprintf(stderr, "video_bench: the capture failed; its messages are in %s\n", log.c_str());
    return rc == 0;
}

// Measures one mode at a time on a session the caller owns; only a reference is kept, so the
// session must outlive this object. The pixel buffer holds one frame and is reused, which keeps
// its allocation out of the timings.
class Bench {
public:
    Bench(CaptureSession& session, unsigned frames, std::filesystem::path scratch)
        : session_(session), frames_(frames), scratch_(std::move(scratch)),
          pixels_(std::size_t(kWidth) * kHeight) {}

    bool run(int mode, Figure& f) {
        const auto t0 = Clock::now();
        const double c0 = cpuSeconds();
        if (!(mode == 0 ? drawAlone() : capture(mode == 2))) return false;
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        // With 150 frames in 5 s of wall time and 20 s of CPU time this gives 30 frames/s and 4
        // CPUs busy. The figure is written only on success.
        f = {frames_ / wall, (cpuSeconds() - c0) / wall};
        return true;
    }
    // Draws five frames, from 2.0 s to about 2.13 s of show time, before anything is timed, so
    // that work done only on the first drawing is not charged to the first mode measured.
    bool warmUp() {
        for (int i = 0; i < 5; ++i)
            if (!session_.renderInto(kFrom + i / kFps, pixels_.data())) return false;
        return true;
    }
    double videoMegabytes() const {
        std::error_code ec;
        // The error_code overload turns a missing file into 0 MB instead of an exception.
        const auto size = std::filesystem::file_size(scratch_ / "bench.mp4", ec);
        return ec ? 0.0 : size / 1e6;
    }

private:
    bool drawAlone() {
        // Steps through the same show times a capture is asked for, so that the ratios compare the
        // same content.
        for (unsigned k = 0; k < frames_; ++k)
            if (!session_.renderInto(kFrom + k / kFps, pixels_.data()))
                return std::fprintf(stderr, "video_bench: frame %u not drawn\n", k), false;
        return true;
    }
    bool capture(bool video) {
        CaptureOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.fps = kFps;
        o.overlay = false;
        o.hasFrom = o.hasTo = true;
        o.from = kFrom;
        // The time of the last frame, not one step past it: 150 frames give 2.0 + 149 / 30 = 6.967
        // s, which is also where drawAlone stops.
        o.to = kFrom + (frames_ - 1) / kFps;
        if (video) {
            o.video = (scratch_ / "bench.mp4").string();
        } else {
            o.outDir = (scratch_ / "png").string();
        }
        return captureQuietly(session_, o, (scratch_ / "capture.log").string());
    }

    CaptureSession& session_;
    unsigned frames_;
    std::filesystem::path scratch_;
    std::vector<std::uint32_t> pixels_;
};

void printFigure(const char* label, const Figure& f, const Figure& draw, bool isVideo) {
    // CPUs busy divided by frames per second is CPU seconds per frame: 4 CPUs at 30 frames/s make
    // 133.3 ms.
    std::printf("  %-14s %6.1f frames/s  %4.1f CPUs busy, %5.1f ms CPU a frame", label, f.fps, f.cpus,
                f.cpus / f.fps * 1e3);
    // The baseline's own line is recognised by its address, so callers must pass the array element
    // itself and not a copy. A baseline of 0 means drawing was not measured, and no ratio is
    // printed.
    if (draw.fps > 0 && &f != &draw) std::printf("  %.2fx of drawing alone", f.fps / draw.fps);
    if (isVideo) std::printf("  %.2fx real time", f.fps / kFps);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parseArgs(argc, argv, args))
        return std::fprintf(stderr, "usage: video_bench [FRAMES >= 2] [--cores N] [--rounds N] "
                                    "[--only draw|png|video]\n"), 2;
    const unsigned online = static_cast<unsigned>(allowedCpus().size());
    std::string error;
    if (args.cores > 0 && args.cores < online && !pinToCpus(args.cores, error))
        return std::fprintf(stderr, "video_bench: %s\n", error.c_str()), 1;
    const std::string loadBefore = loadAverageText();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "png");
    std::filesystem::current_path(EXAMPLE_SHOW_DIR);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    CaptureSession session(kWidth, kHeight, false, kFps, /*stretch=*/true);  // the whole frame drawn
    if (!session.start(error)) return std::fprintf(stderr, "video_bench: %s\n", error.c_str()), 1;
    Bench bench(session, args.frames, scratch);
    if (!bench.warmUp()) return std::fprintf(stderr, "video_bench: the warm-up frames were not drawn\n"), 1;

    const std::vector<int> cpus = allowedCpus();
    std::printf("video_bench: example show, %ux%u, %u frames at %.0f fps of show time, no overlay\n",
                kWidth, kHeight, args.frames, kFps);
    std::printf("  on %zu CPUs (%s) of the %u it may use%s; load average %s at the start\n",
                cpus.size(), cpuListText(cpus).c_str(), online,
                args.cores > online ? " (fewer than --cores asked for)" : "", loadBefore.c_str());
    Figure best[kModeCount];
    std::vector<double> ratios[kModeCount];  // each round's ratio to that round's drawing alone
    for (unsigned r = 0; r < args.rounds; ++r) {
        Figure round[kModeCount];
        for (int m = 0; m < kModeCount; ++m) {
            if (args.only >= 0 && m != args.only) continue;
            if (!bench.run(m, round[m])) return std::filesystem::remove_all(scratch), 1;
            if (round[m].fps > best[m].fps) best[m] = round[m];
        }
        for (int m = 1; m < kModeCount; ++m)
            if (round[m].fps > 0 && round[0].fps > 0) ratios[m].push_back(round[m].fps / round[0].fps);
        std::printf(" round %u (load %s)\n", r + 1, loadAverageText().c_str());
        for (int m = 0; m < kModeCount; ++m)
            if (round[m].fps > 0) printFigure(kModes[m], round[m], round[0], m == 2);
    }
    std::printf(" best of %u rounds (goals: png 0.5x, video 0.7x of drawing alone and 1x real time)\n",
                args.rounds);
    const char* labels[] = {"drawing alone", "PNG sequence", "video .mp4"};
    for (int m = 0; m < kModeCount; ++m)
        if (best[m].fps > 0) printFigure(labels[m], best[m], best[0], m == 2);
    for (int m = 1; m < kModeCount; ++m) {
        if (ratios[m].empty()) continue;
        std::sort(ratios[m].begin(), ratios[m].end());
        std::printf("  %s: median of the rounds' own ratios %.2fx\n", labels[m],
                    ratios[m][ratios[m].size() / 2]);
    }
    if (best[2].fps > 0) std::printf("  video file %.1f MB\n", bench.videoMegabytes());
    std::filesystem::remove_all(scratch);
    return 0;
}
