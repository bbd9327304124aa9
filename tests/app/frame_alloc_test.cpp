// Once the show runs, a frame allocates nothing: the allocation count is watched around
// frames of the player over the null device, overlay and layers included.
#include <gtest/gtest.h>

#include "script/effect.h"
#include "tests/app/null_demo_app.h"
#include "tests/framework/manual_clock.h"
#include "tests/support/alloc_counter.h"
#include "tests/sync/test_editor.h"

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

// With a sync editor connected and keys on every track: the editor's rows, pause and keys
// arrive during the frames, and the player sends its row every frame.
TEST(FrameAllocations, SyncEditorFramesAllocateNothing) {
    if (!alloc_counter::kAvailable) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    ManualTimer timer;
    timer.clock.step = 0;
    synctest::TestEditor editor;
    ASSERT_NE(editor.port(), 0);
    ShowFolder folder("alloc-sync");
    folder.write("data/script.lua",
                 "for i = 1, 5 do l = layer(0) start(0, l) stop(50, l)\n"
                 "  setimagepos(0, l, 0, 0) setimagepos(10, l, 600, 400) end\n");
    NullDemoApp app;
    timer.use(app);
    app.syncAddress = editor.address();
    app.rowsPerBeat = 64;  // 128 rows a second: a new row every frame
    ASSERT_EQ(app.open(), S_OK);
    const auto frame = [&] {
        timer.clock.now += 16;
        app.renderFrame();
    };
    ASSERT_TRUE(editor.accept(frame));
    ASSERT_TRUE(editor.handshake(frame));
    std::string name;
    for (int i = 0; i < 55; ++i) ASSERT_TRUE(editor.getTrack(name, frame)) << i;  // 5 layers x 11
    for (std::uint32_t t = 0; t < 55; ++t)
        for (std::uint32_t row = 0; row < 4000; row += 100) ASSERT_TRUE(editor.setKey(t, row, float(row), row % 4));
    std::uint32_t row = 0;
    ASSERT_TRUE(editor.rowsUntil(1, row, frame));
    for (int i = 0; i < 50; ++i) frame();  // every key has arrived
    ASSERT_EQ(app.syncSession()->track(54).keys().size(), 40u);
    app.null()->setRecording(false);
    const std::string during = "\x03" + synctest::TestEditor::u32(640) + "\x04\x01" + std::string("\x04\x00", 2) +
                               std::string(1, '\0') + synctest::TestEditor::u32(3) + synctest::TestEditor::u32(7) +
                               synctest::TestEditor::u32(0) + '\2' + "\x01" + synctest::TestEditor::u32(3) +
                               synctest::TestEditor::u32(7);
    ASSERT_TRUE(editor.sendBytes(during));
    alloc_counter::start();
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(alloc_counter::stop(), 0);
    EXPECT_NEAR(app.showTime(), 5.0f + 199 * 0.016f, 0.02f);  // from the editor's row 640 (5 s) on
    EXPECT_EQ(app.syncSession()->link(), SyncSession::Link::Connected) << app.syncSession()->message();
    app.close();
}

}  // namespace
