// The player (over the null device, on a manual clock) as the test editor's client: the
// tracks it offers, the editor's keys in the next frame's picture, rows both ways, pause,
// a bad message and a dropped connection that keep the keys, and the connection again.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/image/image_effect.h"
#include "script/layers.h"
#include "tests/app/demo_app_fixture.h"
#include "tests/sync/test_editor.h"

namespace {

using synctest::TestEditor;

// One image layer whose position goes from (100, 200) at 0 s to (300, 400) at 10 s.
const char* const kShow =
    "logo = layer(0) start(0, logo) setimagepos(0, logo, 100, 200) setimagepos(10, logo, 300, 400) setendtime(60)\n";

const char* const kNames[] = {
    "logo.colour.r", "logo.colour.g", "logo.colour.b", "logo.colour.a", "logo.position.x", "logo.position.y",
    "logo.scale.x",  "logo.scale.y",  "logo.pivot.x",  "logo.pivot.y",  "logo.rotation",
};
constexpr std::uint32_t kPositionX = 4;

class SyncPlayer : public DemoAppTest {
protected:
    void SetUp() override {
        DemoAppTest::SetUp();
        ASSERT_NE(editor.port(), 0);
        folder_.emplace("sync-player");
        folder_->write("data/script.lua", kShow);
        app_.emplace();
        timer.use(*app_);
        app_->syncAddress = editor.address();
        app_->tempoBpm = 120;
        app_->rowsPerBeat = 4;  // 8 rows a second
        ASSERT_EQ(app_->open(), S_OK);
    }
    void frame(double seconds = 0.01) {
        advance(seconds);
        ASSERT_EQ(app_->renderFrame(), S_OK);
    }
    std::function<void()> pump() {
        return [this] { frame(); };
    }
    // Frames (10 ms of show time each) until `done`.
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            frame();
            usleep(500);
        }
        return done();
    }
    // The middle of the image as drawn in the last frame, in the 640 x 480 screen.
    float drawnX() const {
        const auto* e = static_cast<ImageEffect*>(app_->show().layers[0]->effect());
        float lo = 1e9f, hi = -1e9f;
        for (const ImageVertex& v : e->vertices()) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        return (lo + hi) / 2;
    }
    float drawnY() const {
        const auto* e = static_cast<ImageEffect*>(app_->show().layers[0]->effect());
        float lo = 1e9f, hi = -1e9f;
        for (const ImageVertex& v : e->vertices()) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
        return (lo + hi) / 2;
    }
    void connect() {
        ASSERT_TRUE(editor.accept(pump()));
        ASSERT_TRUE(editor.handshake(pump()));
        for (const char* expected : kNames) {
            std::string name;
            ASSERT_TRUE(editor.getTrack(name, pump()));
            EXPECT_EQ(name, expected);
        }
    }

    TestEditor editor;
};

TEST_F(SyncPlayer, EditorKeysRowsAndPauseDriveTheShow) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // The player tells its row as it plays: 8 rows a second.
    std::uint32_t row = 0;
    ASSERT_TRUE(editor.rowsUntil(4, row, pump()));
    EXPECT_NEAR(double(row), app_->showTime() * 8, 1.0);
    EXPECT_NE(std::string(app_->syncSession()->message()).find("connected"), std::string::npos);

    // x from the editor (50 at row 0, linear to 150 at row 80, i.e. 10 s); y from the script.
    ASSERT_TRUE(editor.setKey(kPositionX, 0, 50, 1));
    ASSERT_TRUE(editor.setKey(kPositionX, 80, 150, 0));
    ASSERT_TRUE(until([&] { return std::abs(drawnX() - (50 + 10 * app_->showTime())) < 0.05f; }))
        << drawnX() << " at " << app_->showTime();
    EXPECT_NEAR(drawnY(), 200 + 20 * app_->showTime(), 0.05f);

    // Rows from the editor move the show; not sent back.
    ASSERT_TRUE(editor.setRow(40));
    ASSERT_TRUE(until([&] { return std::abs(app_->showTime() - 5.0f) < 0.015f; })) << app_->showTime();
    EXPECT_NEAR(drawnX(), 100, 0.2f);
    EXPECT_NEAR(drawnY(), 300, 0.2f);

    ASSERT_TRUE(editor.pause(true));
    ASSERT_TRUE(until([&] { return app_->clock().paused(); }));
    const float held = app_->showTime();
    for (int i = 0; i < 10; ++i) frame(0.1);
    EXPECT_EQ(app_->showTime(), held);
    ASSERT_TRUE(editor.setRow(72));  // scrubbing while paused
    ASSERT_TRUE(until([&] { return std::abs(app_->showTime() - 9.0f) < 0.001f; })) << app_->showTime();
    EXPECT_NEAR(drawnX(), 140, 0.05f);
    const std::string sent = editor.unread(pump(), 10);
    for (std::size_t i = 0; i + 5 <= sent.size(); i += 5)
        EXPECT_NE(TestEditor::be32(sent, i + 1), 72u) << "the editor's row came back";
    ASSERT_TRUE(editor.pause(false));
    ASSERT_TRUE(editor.rowsUntil(73, row, pump()));

    // Deleting the key at row 80 leaves the one at row 0 for the whole track.
    ASSERT_TRUE(editor.deleteKey(kPositionX, 80));
    ASSERT_TRUE(until([&] { return std::abs(drawnX() - 50) < 0.05f; })) << drawnX();
}

TEST_F(SyncPlayer, BadMessageAndLostEditorKeepTheKeysAndTheConnectionComesBack) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(editor.setKey(kPositionX, 0, 20, 0));
    ASSERT_TRUE(until([&] { return std::abs(drawnX() - 20) < 0.05f; }));
    const float before = app_->showTime();
    ASSERT_TRUE(editor.sendBytes("\x07"));
    ASSERT_TRUE(editor.closedByPlayer(pump()));
    EXPECT_EQ(std::string(app_->syncSession()->message()),
              "sync: closed the connection to " + editor.address() + ": unknown command 7; trying " +
                  editor.address() + " again every second");
    // Nothing else changed: the show plays on with the editor's x.
    EXPECT_GT(app_->showTime(), before);
    EXPECT_FALSE(app_->clock().paused());
    EXPECT_NEAR(drawnX(), 20, 0.05f);
    editor.drop();

    frame(1.0);
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(editor.setKey(kPositionX, 0, 30, 0));
    ASSERT_TRUE(until([&] { return std::abs(drawnX() - 30) < 0.05f; }));
    editor.drop();
    ASSERT_TRUE(until([&] { return app_->syncSession()->link() != SyncSession::Link::Connected; }));
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_NEAR(drawnX(), 30, 0.05f);
    frame(1.0);
    ASSERT_NO_FATAL_FAILURE(connect());
    // This editor has no keys for x: the script's come back.
    ASSERT_TRUE(until([&] { return std::abs(drawnX() - (100 + 20 * app_->showTime())) < 0.05f; })) << drawnX();
}

// What SAVE_TRACKS writes for the position track: the editor's x (a step, then linear) at
// its keys, the script's y and z at every key time of either; the layer's own starting key
// (no call made it) stays out. The saved script, run without the editor, draws the same.
TEST_F(SyncPlayer, SaveWritesTheEditorsComponentsWithTheScriptsOthers) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(editor.setKey(kPositionX, 0, 50, 0));
    ASSERT_TRUE(editor.setKey(kPositionX, 16, 70, 1));
    ASSERT_TRUE(editor.setKey(kPositionX, 32, 90, 1));
    ASSERT_TRUE(until([&] { return app_->syncSession()->track(kPositionX).keys().size() == 3; }));
    BakeRules rules;
    rules.rowsPerSecond = app_->syncRowsPerSecond();
    ASSERT_EQ(rules.rowsPerSecond, 8);
    const std::size_t startingKey[] = {0};
    const std::vector<SavedKey> saved = app_->showSync().savedKeys(*app_->syncSession(), 1, rules, startingKey);
    const float jump = 2 - float(rules.frameSeconds);
    const struct {
        float time, x, y;
    } want[] = {{0, 50, 200}, {jump, 50, 200 + 20 * jump}, {2, 70, 240}, {4, 90, 280}, {10, 90, 400}};
    ASSERT_EQ(saved.size(), std::size(want));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_NEAR(saved[i].time, want[i].time, 1e-5) << i;
        EXPECT_NEAR(saved[i].values[0], want[i].x, 1e-4) << i;
        EXPECT_NEAR(saved[i].values[1], want[i].y, 1e-3) << i;
        EXPECT_EQ(saved[i].values[2], 0) << i;
    }
    // Tracks the editor has no keys for are not written.
    EXPECT_TRUE(app_->showSync().savedKeys(*app_->syncSession(), 0, rules).empty());

    ASSERT_TRUE(editor.save());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(until([&] { return app_->syncNoteShown(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app_->syncNote(), "sync: saved 1 track as 5 keys: written: data/script.lua");
    EXPECT_EQ(out, app_->syncNote() + "\n");

    // The saved show on its own.
    app_.reset();
    app_.emplace();
    timer.use(*app_);
    ASSERT_EQ(app_->open(), S_OK);
    frame(0.1);
    const struct {
        double advance;
        float x, y;
    } shown[] = {{1, 50, 220}, {2, 80, 260}, {2, 90, 300}, {6, 90, 400}};
    for (const auto& c : shown) {
        frame(c.advance);
        EXPECT_NEAR(drawnX(), c.x, 0.05f) << app_->showTime();
        EXPECT_NEAR(drawnY(), c.y, 0.05f) << app_->showTime();
    }
}

}  // namespace
