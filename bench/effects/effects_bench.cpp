// Benchmarks of the grid warp, each against a baseline measured in this run:
//   1. MugluEffect::updateGrid for one frame (4096 grid points pulled toward two centres,
//      written into the locked vertex buffer) against a plain copy of the buffer's 128 KiB,
//      with the heap allocations the updates make;
//   2. a frame of the example show with its muglu layer against the same show without it,
//      on the null device (the engine's CPU time) and on the OpenGL device.
// Usage: effects_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "bench/player/gl_frames.h"
#include "bench/player/null_frames.h"
#include "effects/muglu/muglu_effect.h"
#include "effects/muglu/muglu_grid.h"
#include "effects/muglu/muglu_module.h"
#include "platform/d3d/null/null_d3d.h"
#include "script/show_state.h"
#include "tests/support/alloc_counter.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Median of `rounds` timings of `repeat` calls of `f`, per call, in microseconds.
template <class F>
double medianMicros(int rounds, int repeat, F f) {
    std::vector<double> t(rounds);
    for (double& v : t) {
        const auto start = Clock::now();
        for (int i = 0; i < repeat; ++i) f(i);
        v = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeat;
    }
    std::nth_element(t.begin(), t.begin() + rounds / 2, t.end());
    return t[rounds / 2];
}

bool benchUpdateGrid() {
    IDirect3D8* d3d = createNullDirect3D8();
    IDirect3DDevice8* device = createNullWindowedDevice(d3d);
    if (!device) return false;
    asNullDevice(device)->setRecording(false);
    bool ok = false;
    {
        Show show;
        show.device = device;
        addEffectModule(show, mugluEffectModule());
        MugluGrid& grid = *MugluGrid::of(show);
        MugluEffect effect;  // the default keys, plus a second key on every pull
        effect.radius1().addKey({10.0f, 0.2f, 0.15f, 0.0f});
        effect.radius2().addKey({10.0f, -0.1f, 0.05f, 0.0f});
        effect.init(1, nullptr);
        if (grid.ensure(show)) {
            ok = true;
            IDirect3DVertexBuffer8* vb = grid.vertexBuffer();
            MugluEffect* slot = &effect;  // through the virtual slot, as render calls it
            std::vector<unsigned char> source(MugluGrid::kVertexBytes, 7), target(source.size());
            const double copy = medianMicros(31, 200, [&](int i) {
                source[i & 1023] = static_cast<unsigned char>(i);
                std::memcpy(target.data(), source.data(), source.size());
                asm volatile("" : : "r"(target.data()) : "memory");
            });
            const double update = medianMicros(31, 20, [&](int i) {
                slot->updateGrid(vb, i * 0.01f, 5.0f + i * 0.01f);
            });
            alloc_counter::start();
            for (int i = 0; i < 31 * 20; ++i) slot->updateGrid(vb, i * 0.01f, 5.0f + i * 0.01f);
            const long allocations = alloc_counter::stop();
            std::printf("updateGrid, one frame (4096 points, two centres): %.1f us; copy of the "
                        "128 KiB vertex buffer %.2f us; ratio %.1fx (goal <= 10x)\n",
                        update, copy, update / copy);
            std::printf("  heap allocations in %d updates: %ld (goal 0)%s\n", 31 * 20, allocations,
                        alloc_counter::kAvailable ? "" : " (not counted in this build)");
        }
        show.buffers.releaseAll();
    }
    device->Release();
    d3d->Release();
    return ok;
}

// A copy of the example show whose script has no muglu layer (its lines taken out).
std::string showWithoutMuglu(const std::string& show) {
    const fs::path dir = fs::temp_directory_path() / "effects-bench-no-muglu";
    fs::remove_all(dir);
    fs::copy(show, dir, fs::copy_options::recursive);
    std::ifstream in(dir / "data/script.lua");
    std::stringstream script;
    script << in.rdbuf();
    in.close();
    std::string text = script.str();
    // The layer is `w = layer(MUGLU, ...)`; its keys and intervals name `w`.
    const std::regex lines(R"((^|\n)(w = layer\(MUGLU[^\n]*|setmuglu[^\n]*|(start|stop)\([^,\n]*, w\)))");
    const std::string stripped = std::regex_replace(text, lines, "$1-- (taken out)");
    if (stripped == text) return "";
    std::ofstream(dir / "data/script.lua") << stripped;
    return dir.string();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!benchUpdateGrid()) {
        std::fprintf(stderr, "effects_bench: no grid on the null device\n");
        return 1;
    }
    const std::string show = EXAMPLE_SHOW_DIR;
    const std::string plain = showWithoutMuglu(show);
    if (plain.empty()) {
        std::fprintf(stderr, "effects_bench: the example show has no muglu layer\n");
        return 1;
    }
    // The muglu layer draws from 3 to 21 s; both runs cover the same first 20 s.
    constexpr double kSeconds = 20.0;
    const bench::NullFrames with = bench::measureNullFrames(show, kSeconds, frames * 10);
    const bench::NullFrames without = bench::measureNullFrames(plain, kSeconds, frames * 10);
    const bench::ShowFrames glWith = bench::measureShowFrames(show, kSeconds, frames);
    const bench::ShowFrames glWithout = bench::measureShowFrames(plain, kSeconds, frames);
    fs::remove_all(plain);
    if (!with.ok || !without.ok || !glWith.ok || !glWithout.ok) {
        std::fprintf(stderr, "effects_bench: the example show did not run\n");
        return 1;
    }
    std::printf("example show, first %.0f s (muglu layer from 3 to 21 s), %d frames\n", kSeconds,
                with.frames);
    std::printf("  null device, CPU per frame: with the muglu layer %.4f ms, without %.4f ms; "
                "ratio %.2f; heap allocations %ld and %ld (goal 0)\n",
                with.cpuMsPerFrame, without.cpuMsPerFrame, with.cpuMsPerFrame / without.cpuMsPerFrame,
                with.allocations, without.allocations);
    std::printf("  OpenGL device, 640x480, read back, median of %d frames: with %.3f ms, without "
                "%.3f ms; ratio %.2f\n",
                frames, glWith.msPerFrame, glWithout.msPerFrame, glWith.msPerFrame / glWithout.msPerFrame);
    return 0;
}
