// demo-capture's throughput at 1920 x 1080 on the example show, in one run: frames per
// second of drawing alone (the baseline), of the PNG sequence and of the video to .mp4, and
// their ratios to the baseline. Usage: video_bench [FRAMES] (default 150).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo-capture/capture_sequence.h"
#include "tools/demo-capture/capture_session.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

const char* neverStop() { return nullptr; }

constexpr unsigned kWidth = 1920, kHeight = 1080;
constexpr double kFps = 30.0, kFrom = 2.0;

}  // namespace

int main(int argc, char** argv) {
    const unsigned frames = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 150;
    if (frames < 2) return std::fprintf(stderr, "video_bench: FRAMES must be 2 or more\n"), 1;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "png");
    std::filesystem::current_path(EXAMPLE_SHOW_DIR);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    CaptureSession session(kWidth, kHeight, false, kFps);
    std::string error;
    if (!session.start(error)) return std::fprintf(stderr, "video_bench: %s\n", error.c_str()), 1;
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    for (int i = 0; i < 5; ++i) session.renderInto(kFrom + i / kFps, pixels.data());  // warm-up

    auto t0 = Clock::now();
    for (unsigned k = 0; k < frames; ++k)
        if (!session.renderInto(kFrom + k / kFps, pixels.data()))
            return std::fprintf(stderr, "video_bench: frame %u not drawn\n", k), 1;
    const double drawFps = frames / secondsSince(t0);

    CaptureOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.fps = kFps;
    o.overlay = false;
    o.hasFrom = o.hasTo = true;
    o.from = kFrom;
    o.to = kFrom + (frames - 1) / kFps;
    o.outDir = (scratch / "png").string();
    t0 = Clock::now();
    if (captureSequence(session, o, neverStop) != 0) return 1;
    const double pngFps = frames / secondsSince(t0);

    o.outDir.clear();
    o.video = (scratch / "bench.mp4").string();
    t0 = Clock::now();
    if (captureSequence(session, o, neverStop) != 0) return 1;
    const double videoFps = frames / secondsSince(t0);
    const auto videoBytes = std::filesystem::file_size(o.video);
    std::filesystem::remove_all(scratch);

    std::printf("video_bench: example show, %ux%u, %u frames at %.0f fps of show time, %u cores\n",
                kWidth, kHeight, frames, kFps, std::thread::hardware_concurrency());
    std::printf("  drawing alone      %7.1f frames/s  (baseline)\n", drawFps);
    std::printf("  PNG sequence       %7.1f frames/s  %.2fx of drawing alone (goal 0.5x)\n", pngFps,
                pngFps / drawFps);
    std::printf("  video .mp4         %7.1f frames/s  %.2fx of drawing alone (goal 0.7x), "
                "%.2fx real time (goal 1x), %.1f MB\n",
                videoFps, videoFps / drawFps, videoFps / kFps, videoBytes / 1e6);
    return 0;
}
