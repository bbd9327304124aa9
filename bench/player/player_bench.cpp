// The player's benchmarks on the example show, each beside a baseline measured in this run:
//   1. frames per second at 640 x 480 through demo-capture's session against the
//      hand-written OpenGL renderer of bench/gl, scaled to the show's number of draws;
//   2. the engine's CPU time per frame on the null device, with the heap allocations the
//      frames make once the show runs, against a show without layers;
//   3. the time from start to the first frame against the baseline renderer's start-up;
//   4. the start to the first frame and the resident memory with 60 minutes of music
//      against the same show with 8 seconds of it.
// Usage: player_bench [FRAMES]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/player/gl_frames.h"
#include "bench/player/music_start.h"
#include "bench/player/null_frames.h"

namespace {

constexpr double kShowSeconds = 23.0;  // the example show ends at 24

// A show folder with no layers: clear, overlay and the frame's bookkeeping only.
std::string emptyShowFolder() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("player-bench-empty-show-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data/script.lua") << "setendtime(100)\n";
    std::ofstream(dir / "demo.ini") << "packed 0\nsetup 0\nzb24bit 0\n";
    return dir.string();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string show = EXAMPLE_SHOW_DIR;

    const bench::NullFrames engine = bench::measureNullFrames(show, kShowSeconds, frames * 10);
    const std::string empty = emptyShowFolder();
    const bench::NullFrames bare = bench::measureNullFrames(empty, kShowSeconds, frames * 10);
    if (!engine.ok || !bare.ok) {
        std::fprintf(stderr, "player_bench: the example show did not run on the null device\n");
        return 1;
    }
    std::printf("engine, null device, %d frames over %.0f s of the example show\n", engine.frames, kShowSeconds);
    std::printf("  CPU per frame: %.4f ms (goal < 0.5 ms), %.1f draws; show without layers %.4f ms, %.1f draws; "
                "ratio %.2f\n", engine.cpuMsPerFrame, engine.drawsPerFrame, bare.cpuMsPerFrame, bare.drawsPerFrame,
                engine.cpuMsPerFrame / bare.cpuMsPerFrame);
    std::printf("  heap allocations in those frames: %ld (goal 0)\n", engine.allocations);

    const bench::ShowFrames gl = bench::measureShowFrames(show, kShowSeconds, frames);
    const bench::ShowFrames glBare = bench::measureShowFrames(empty, kShowSeconds, frames / 3 + 10);
    std::filesystem::remove_all(empty);
    const bench::BaselineFrames base = bench::measureBaselineFrames(frames / 3 + 10);
    if (!gl.ok || !glBare.ok || !base.ok) {
        std::fprintf(stderr, "player_bench: no OpenGL device\n");
        return 1;
    }
    const double scaled = base.msFor(gl.drawsPerFrame);
    std::printf("example show, OpenGL device, 640x480, each frame read back, median of %d frames\n", frames);
    std::printf("  show: %.3f ms = %.1f fps, %.1f draws per frame\n", gl.msPerFrame, 1000 / gl.msPerFrame,
                gl.drawsPerFrame);
    std::printf("  baseline: %.3f ms for %d draws, %.3f ms of it clear and read-back -> %.3f ms = %.1f fps "
                "for %.1f draws\n", base.msPerFrame, base.draws, base.fixedMsPerFrame, scaled, 1000 / scaled,
                gl.drawsPerFrame);
    std::printf("  ratio show fps / baseline fps: %.3f\n", scaled / gl.msPerFrame);
    // Where the time goes: the same path with no layers leaves clear, overlay and read-back;
    // the rest is the layers, whose quads cover the screen several times over, blended.
    std::printf("  show without layers: %.3f ms, %.1f draws; the layers add %.3f ms for %.1f draws\n",
                glBare.msPerFrame, glBare.drawsPerFrame, gl.msPerFrame - glBare.msPerFrame,
                gl.drawsPerFrame - glBare.drawsPerFrame);
    std::printf("start to first frame: show %.1f ms, baseline %.1f ms, ratio %.2f\n", gl.startupMs,
                base.startupMs, gl.startupMs / base.startupMs);

    const bench::MusicStart music = bench::measureMusicStart(show, 8, 3600, 9);
    if (!music.ok) {
        std::fprintf(stderr, "player_bench: the show with long music did not start\n");
        return 1;
    }
    std::printf("start to first frame with 60 min of music against 8 s (median of 9 each)\n");
    std::printf("  8 s: %.1f ms, %.1f MB resident; 60 min: %.1f ms, %.1f MB resident\n", music.shortMs,
                music.shortRssMb, music.longMs, music.longRssMb);
    std::printf("  ratio 60 min / 8 s: time %.3f (goal <= 1.1), resident memory %.3f\n",
                music.longMs / music.shortMs, music.longRssMb / music.shortRssMb);
    return 0;
}
