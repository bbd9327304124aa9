// Once the show runs, a frame allocates nothing: the allocation count is watched around
// frames of the player over the null device, overlay and layers included.
#include <gtest/gtest.h>

#include "script/effect.h"
#include "tests/app/null_demo_app.h"
#include "tests/framework/manual_clock.h"
#include "tests/support/alloc_counter.h"

namespace {

TEST(FrameAllocations, RunningShowFramesAllocateNothing) {
    if (!alloc_counter::kAvailable) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    ManualTimer timer;
    timer.clock.step = 0;
    ShowFolder folder("alloc");
    folder.write("data/script.lua",
                 "for i = 1, 20 do l = layer(7) start(0, l) stop(50, l) clear(l, 1, 1) end\n"
                 "for i = 1, 5 do l = layer(0) start(0, l) stop(50, l)\n"
                 "  setimagepos(0, l, 0, 0) setimagepos(10, l, 600, 400)\n"
                 "  setimagerot(0, l, 0) setimagerot(10, l, 360)\n"
                 "  setimagecolor(0, l, 255, 255, 255, 255) setimagecolor(5, l, 0, 0, 0, 0) end\n");
    NullDemoApp app;
    timer.use(app);
    ASSERT_EQ(app.open(), S_OK);
    QuietModule module;
    addEffectModule(app.show(), &module);
    for (int i = 0; i < 3; ++i) {  // the restart, then frames that warm up
        timer.clock.now += 400;
        ASSERT_EQ(app.renderFrame(), S_OK);
    }
    ASSERT_TRUE(app.scriptLoaded());
    app.null()->setRecording(false);
    alloc_counter::start();
    for (int i = 0; i < 200; ++i) {
        timer.clock.now += 16;
        app.renderFrame();
    }
    EXPECT_EQ(alloc_counter::stop(), 0);
    app.close();
}

}  // namespace
