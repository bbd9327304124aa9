/*
 * Measures the CPU time, heap allocations and draw calls of a show's frames on a device that draws
 * nothing. A hand-driven clock advances the show by equal steps, so the frames do not depend on
 * how fast the machine runs. Recording is switched off and the counters cleared after the warm-up
 * frames, before measuring begins.
 */
#include "bench/player/null_frames.h"

#include <time.h>

#include <filesystem>

#include "app/demo/demo_app.h"
#include "tests/support/alloc_counter.h"
#include "framework/timer/frame_timer.h"
#include "platform/d3d/null/null_d3d.h"
#include "tools/demo-capture/capture_session.h"

namespace bench {

namespace {

// DemoApp over the null device, started by the framework without a window.
class NullDemo : public DemoApp {
public:
    NullDemo() { openWindow = false; }
    bool open() {
        setDirect3DFactory(createNullDirect3D8);
        return SUCCEEDED(create(nullptr));
    }
};

// Counts only the time the calling thread spends on a processor, so waiting and the work of other
// threads stay out.
double threadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

NullFrames measureNullFrames(const std::string& folder, double seconds, int frames) {
    NullFrames result;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // Declared outside the block so that it outlives the app, whose timer reads it.
    FixedClock clock;  // demo-capture's: microseconds that move only when told
    {
        NullDemo app;
        app.timer().setClockSource(clock);
        NullDeviceControl* null = app.open() ? asNullDevice(app.device()) : nullptr;
        if (null) {
            // The restart frame runs the script; two more warm the caches.
            for (int i = 0; i < 3; ++i) {
                clock.now += 1000;
                app.renderFrame();
            }
            null->setRecording(false);
            null->clearCounters();
            // Whole microseconds, rounded down: 20 s over 3000 frames gives 6666, so the loop
            // covers 19.998 s of show time.
            const std::int64_t step = static_cast<std::int64_t>(seconds * 1e6 / frames);
            alloc_counter::start();
            const double start = threadCpuSeconds();
            int drawn = 0;
            for (; drawn < frames; ++drawn) {
                clock.now += step;
                if (FAILED(app.renderFrame())) break;
            }
            const double cpu = threadCpuSeconds() - start;
            result.allocations = alloc_counter::stop();
            // A failed frame leaves `drawn` below `frames`, and the averages below then cover just
            // the frames completed.
            result.ok = app.scriptLoaded() && drawn == frames;
            result.frames = drawn;
            result.cpuMsPerFrame = drawn ? cpu * 1000.0 / drawn : 0;
            result.drawsPerFrame = drawn ? double(null->counters().drawCalls) / drawn : 0;
        }
    }
    std::filesystem::current_path(previous);
    return result;
}

}  // namespace bench
