// Benchmarks of the show's logic core, each against a baseline measured in the same run:
//   1. FloatTrack::valueAt on 100 000 keys against the plain scan of the segment rule;
//   2. one frame of 1000 layers on the null device, counting heap allocations: layers of a
//      stub effect that only evaluates a track (the layer list's own cost), then real image
//      layers of one texture with rotation keys (what a show's layers cost), as a multiple
//      of the stub's frame;
//   3. a generated script of 10 000 start/stop calls, per call, against as many calls of an
//      empty script function.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "anim/tracks.h"
#include "app/runner/show_runner.h"
#include "platform/d3d/null/null_d3d.h"
#include "platform/lua4/lua4.h"
#include "script/effect.h"
#include "script/layers.h"
#include "tests/anim/linear_scan.h"
#include "tests/support/alloc_counter.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}


// The keys lie 0.01 apart and span times 0 to 1000. Both methods look up the same 2000 random
// times, and each total is divided by its own number of lookups.
void benchValueAt() {
    constexpr int kKeys = 100000;
    FloatTrack track;
    for (int i = 0; i < kKeys; ++i) track.addKey({i * 0.01f, static_cast<float>(i % 97)});
    track.sortKeys();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> when(0, kKeys * 0.01f);
    std::vector<float> times(2000);
    for (float& t : times) t = when(rng);

    // Volatile, so the compiler cannot drop lookups whose results nobody reads.
    volatile float sink = 0;
    auto start = Clock::now();
    for (float t : times) sink = sink + linearScanValue(track.keys(), t);
    const double linear = secondsSince(start) / times.size();
    // 500 rounds of 2000 times make a million lookups, so that the faster side also runs long
    // enough to time.
    constexpr int kRepeat = 500;
    start = Clock::now();
    for (int r = 0; r < kRepeat; ++r)
        for (float t : times) sink = sink + track.valueAt(t);
    const double binary = secondsSince(start) / (times.size() * kRepeat);
    std::printf("valueAt, %d keys: binary search %.1f ns, linear scan %.1f ns, ratio %.0fx "
                "(goal >= 100x)\n",
                kKeys, binary * 1e9, linear * 1e9, linear / binary);
}

// An effect that does a little of what the real ones do per frame: evaluate its tracks.
class BenchEffect final : public Effect {
public:
    BenchEffect() {
        track_.addKey({0, 0});
        track_.addKey({10, 1});
    }
    // Has to agree with the module's kindId and with layer(7) in the scripts.
    int kindId() const override { return 7; }
    bool init(int, lua_State*) override { return true; }
    void render(float time, float) override { sink_ = sink_ + track_.valueAt(time); }
    void shutdown(int) override {}

private:
    FloatTrack track_;
    volatile float sink_ = 0;
};

class BenchModule final : public EffectModule {
public:
    int kindCount() const override { return 1; }
    int kindId(int) const override { return 7; }
    std::unique_ptr<Effect> create(int) override { return std::make_unique<BenchEffect>(); }
};

// One frame of the 1000 layers the script `layerCall` (a Lua expression making a layer)
// makes, each visible at t = 5, every tenth with a clear, a few intervals each. Returns the
// time per frame.
double benchLayers(lua_State* L, IDirect3DDevice8* device, const char* label, const std::string& setup,
                   const std::string& layerCall) {
    std::string script = setup;
    for (int i = 0; i < 1000; ++i) {
        script += "l = " + layerCall + " start(0, l) stop(1, l) start(2, l) stop(3, l) start(4, l) ";
        script += (i % 10 == 0) ? "clear(l, 1, 1)\n" : "\n";
    }
    if (lua_dostring(L, script.c_str()) != 0) return 0;
    prepareAllLayers();
    NullDeviceControl* control = asNullDevice(device);
    control->setRecording(false);

    auto frame = [&](float t) {
        device->BeginScene();
        renderAllLayers(t);
        device->EndScene();
    };
    frame(5);  // warm-up
    constexpr int kFrames = 200;
    alloc_counter::start();
    const auto start = Clock::now();
    for (int f = 0; f < kFrames; ++f) frame(5.0f + f * 0.01f);
    const double perFrame = secondsSince(start) / kFrames;
    const long allocated = alloc_counter::stop();
    std::printf("1000 %s, one frame: %.1f us, heap allocations in %d frames: %ld\n", label, perFrame * 1e6,
                kFrames, allocated);
    destroyAllLayers();
    return perFrame;
}

int emptyFunction(lua_State*) { return 0; }

void benchStartStop(lua_State* L) {
    constexpr int kCalls = 10000;
    std::string timeline = "l = layer(7)\n", empty;
    // Each round makes two calls, so there are 5000 rounds; round 3 adds start(3, l) stop(3.5, l).
    // The empty script has the same shape and numbers, which leaves the work of start and stop as
    // the main difference.
    for (int i = 0; i < kCalls / 2; ++i) {
        timeline += "start(" + std::to_string(i) + ", l) stop(" + std::to_string(i) + ".5, l)\n";
        empty += "nothing(" + std::to_string(i) + ", l) nothing(" + std::to_string(i) + ".5, l)\n";
    }
    empty = "l = 0\n" + empty;
    lua_register(L, "nothing", emptyFunction);
    // Best of three runs, so that neither side pays for warming up.
    auto time = [&](const std::string& text) {
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            // Done before the clock starts, so that runs do not pile up layers and clearing them
            // is not timed.
            destroyAllLayers();
            const auto start = Clock::now();
            // A script error gives -1, which then shows up as a negative figure.
            if (lua_dostring(L, text.c_str()) != 0) return -1.0;
            best = std::min(best, secondsSince(start));
        }
        return best;
    };
    const double base = time(empty);
    // Runs second because its layers must still exist when the interval count is read below;
    // time(empty) would destroy them.
    const double calls = time(timeline);
    std::printf("script of %d start/stop calls, translated, compiled and run: %.0f ns per call "
                "(the same script calling an empty function: %.0f ns per call, ratio %.2f), "
                "%zu intervals\n",
                kCalls, calls * 1e9 / kCalls, base * 1e9 / kCalls, calls / base,
                findLayer(0) ? findLayer(0)->intervals().size() : 0);
    destroyAllLayers();
}

}  // namespace

int main() {
    benchValueAt();

    IDirect3D8* d3d = createNullDirect3D8();
    IDirect3DDevice8* device = createNullWindowedDevice(d3d);
    if (!device) {
        std::printf("no null device\n");
        return 1;
    }
    BenchModule module;
    EffectModule* const modules[] = {&module};
    ShowRunnerOptions options;
    options.showModules = false;
    options.extraModules = modules;
    ShowRunner runner;
    runner.open(device, options);
    const double stub = benchLayers(runner.script(), device, "layers of a stub effect", "", "layer(7)");
    benchStartStop(runner.script());
    runner.close();

    // The image layers read their texture from the example show's data folder.
    std::filesystem::current_path(EXAMPLE_SHOW_DIR);
    ShowRunner show;
    show.open(device, ShowRunnerOptions{});
    const double image = benchLayers(show.script(), device, "image layers", "loadtexture(\"disc.png\")\n",
                                     "layer(0, \"disc.png\", 2, 2, 1) setimagerot(0, l, 0) setimagerot(9, l, 90)");
    if (stub > 0 && image > 0)
        std::printf("image layers against stub layers: %.1fx the time per frame\n", image / stub);
    show.close();

    device->Release();
    d3d->Release();
    return 0;
}
