// What the studio costs a frame: a show of 1000 layers with 100 keys each (100 000 keys)
// drawn by the player on the OpenGL device in an offscreen window, without the studio and
// with it open (every layer's tracks opened, so keys and curves fill the rows on screen),
// in the same run. Prints both figures, the difference and their ratio.
#include <SDL.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/demo/demo_app.h"
#include "app/studio/model_editor.h"
#include "app/studio/studio_view.h"
#include "bench/timing.h"
#include "framework/timer/frame_timer.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "tests/support/alloc_counter.h"
#include "tools/demo-capture/capture_session.h"

namespace {

constexpr int kLayers = 1000, kKeysPerLayer = 100, kFrames = 120;

void writeShow(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "data");
    std::ofstream s(dir / "data/script.lua");
    s << "setstarttime(0) setendtime(100) setclearcolor(0, 0, 64, 255)\n";
    for (int l = 0; l < kLayers; ++l) {
        s << "l" << l << " = layer(0) start(0, l" << l << ") setimagescale(0, l" << l << ", 0.01, 0.01)\n";
        for (int k = 0; k < kKeysPerLayer; ++k)
            s << "setimagepos(" << k << ", l" << l << ", " << (l * 7 + k * 13) % 640 << ", " << (l * 3 + k * 5) % 480
              << ")\n";
    }
}

// CPU time, so that a busy machine does not count in: of the player's own thread (the
// panel's making and its drawing calls), or of the whole process (with the drawing threads
// of a software renderer, which fills the panel's pixels on the CPU).
double cpuSeconds(clockid_t which) {
    timespec t;
    clock_gettime(which, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct FrameCost {
    double thread = 0, process = 0;  // milliseconds a frame
};

// The median over batches of 10 of kFrames frames.
FrameCost frameMs(DemoApp& app, FixedClock& clock) {
    std::vector<double> thread, process;
    thread.reserve(kFrames / 10);  // the counted frames allocate nothing of the benchmark's
    process.reserve(kFrames / 10);
    for (int b = 0; b < kFrames / 10; ++b) {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID), p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < 10; ++i) {
            clock.now += 16667;
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            app.renderFrame();
        }
        thread.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 100.0);
        process.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0) * 100.0);
    }
    return {bench::median(thread), bench::median(process)};
}

// Dear ImGui's own heap use, counted (it allocates with malloc, not new).
long g_imguiAllocations = 0;
void* countedAlloc(std::size_t size, void*) {
    ++g_imguiAllocations;
    return std::malloc(size);
}
void countedFree(void* p, void*) { std::free(p); }

void pressTab() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_TAB;
    e.key.keysym.scancode = SDL_SCANCODE_TAB;
    SDL_PushEvent(&e);
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto dir = std::filesystem::temp_directory_path() / ("studio-bench-" + std::to_string(getpid()));
    writeShow(dir);
    std::filesystem::current_path(dir);
    FixedClock clock;
    setDirect3DFactory(createGLDirect3D8);
    FrameCost alone, open;
    long allocations = 0, imguiAllocations = 0, allocationsAlone = 0;
    ImGui::SetAllocatorFunctions(countedAlloc, countedFree);
    {
        DemoApp app;
        StudioView studio;
        ModelEditor editor(app.show());
        studio.setEditor(&editor);
        app.setStudio(&studio);
        app.timer().setClockSource(clock);
        if (FAILED(app.create(nullptr))) {
            std::fprintf(stderr, "studio_view_bench: the player did not start\n");
            return 1;
        }
        frameMs(app, clock);  // the load and warm-up
        alloc_counter::start();
        alone = frameMs(app, clock);
        allocationsAlone = alloc_counter::stop();
        pressTab();
        frameMs(app, clock);
        if (!studio.isOpen()) {
            std::fprintf(stderr, "studio_view_bench: the studio did not open\n");
            return 1;
        }
        studio.panel().openAll(app.show(), true);
        frameMs(app, clock);  // the rows' buffers grow to what the open rows need
        g_imguiAllocations = 0;
        alloc_counter::start();
        open = frameMs(app, clock);
        allocations = alloc_counter::stop();
        imguiAllocations = g_imguiAllocations;
        app.close();
    }
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    std::printf("%d layers, %d keys, CPU time a frame:\n", kLayers, kLayers * kKeysPerLayer);
    std::printf("  player thread: without the studio %.3f ms, with it open %.3f ms: the studio %.3f ms (limit 2 ms), "
                "ratio %.2f\n", alone.thread, open.thread, open.thread - alone.thread, open.thread / alone.thread);
    std::printf("  whole process (software renderer's threads too): %.3f ms, %.3f ms: the studio %.3f ms, ratio %.2f\n",
                alone.process, open.process, open.process - alone.process, open.process / alone.process);
    std::printf("  allocations in %d frames: %ld without the studio; with it open %ld (new), %ld (Dear ImGui)\n",
                kFrames, allocationsAlone, allocations, imguiAllocations);
    return 0;
}
