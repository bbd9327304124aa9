// Once the show runs, a frame allocates nothing: the allocation count is watched around
// frames of the player over the null device, overlay and layers included.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "script/effect.h"
#include "tests/app/null_demo_app.h"
#include "tests/framework/manual_clock.h"

// AddressSanitizer brings its own allocation functions; counting is for the plain build.
#if defined(__SANITIZE_ADDRESS__)
#define DEMO_COUNT_ALLOCATIONS 0
#else
#define DEMO_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#if DEMO_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

void ShowFolder::write(const std::string& relative, const std::string& text) const {
    FILE* f = std::fopen((path_ / relative).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

namespace {

struct QuietModule : EffectModule {
    struct Quiet : Effect {
        int kindId() const override { return 7; }
        bool init(int, lua_State*) override { return true; }
        void render(float, float) override {}
        void shutdown(int) override {}
    };
    void registerFunctions(lua_State*) override {}
    int kindCount() const override { return 1; }
    int kindId(int) const override { return 7; }
    std::unique_ptr<Effect> create(int) override { return std::make_unique<Quiet>(); }
};

TEST(FrameAllocations, RunningShowFramesAllocateNothing) {
    if (!DEMO_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    ManualTimerScope timer;
    timer.clock.step = 0;
    ShowFolder folder("alloc");
    folder.write("data/script.lua",
                 "for i = 1, 20 do l = layer(7) start(0, l) stop(50, l) clear(l, 1, 1) end\n"
                 "for i = 1, 5 do l = layer(0) start(0, l) stop(50, l)\n"
                 "  setimagepos(0, l, 0, 0) setimagepos(10, l, 600, 400)\n"
                 "  setimagerot(0, l, 0) setimagerot(10, l, 360)\n"
                 "  setimagecolor(0, l, 255, 255, 255, 255) setimagecolor(5, l, 0, 0, 0, 0) end\n");
    NullDemoApp app;
    ASSERT_EQ(app.open(), S_OK);
    QuietModule module;
    addEffectModule(&module);
    for (int i = 0; i < 3; ++i) {  // the restart, then frames that warm up
        timer.clock.now += 400;
        ASSERT_EQ(app.renderFrame(), S_OK);
    }
    ASSERT_TRUE(app.scriptLoaded());
    app.null()->setRecording(false);
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 200; ++i) {
        timer.clock.now += 16;
        app.renderFrame();
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    app.close();
    clearEffectModules();
}

}  // namespace
