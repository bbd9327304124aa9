// The beat keys and a sync editor through the player in a window: a red square whose place
// names the show time (x = 10 x show time) tells where each key and each editor command
// put the show; its height tells the editor's keys from the script's.
#include <cmath>

#include "tests/player/player_window.h"
#include "tests/sync/test_editor.h"

namespace player {
namespace {

// 10 to 60 s, the music (none here) starting at 3 s: at 120 bpm from music time 0 the beats
// fall every 0.5 s of show time and the bars (4/4) at show times 11, 13, 15, ...
const char* const kShow =
    "setstarttime(10) setendtime(60) setclearcolor(0, 0, 255, 255) setmusicstarttime(3) "
    "l = layer(0) start(0, l) setimagescale(0, l, 0.0625, 0.0625) setimagecolor(0, l, 255, 0, 0, 255) "
    "setimagepos(0, l, 0, 300) setimagepos(64, l, 640, 300)\n";

struct Square {
    double time = std::nan(""), y = std::nan("");
};
// The square's show time and middle height; NaN unless the whole square is on the screen.
Square square(const Picture& p) {
    if (!p.valid()) return {};
    const Box b = p.bounds(nearTo(kRed, 0x30));
    if (std::abs(b.x1 - b.x0 - 16) > 1 || std::abs(b.y1 - b.y0 - 16) > 1) return {};
    return {(b.x0 + b.x1) / 20.0, (b.y0 + b.y1) / 2.0};
}
auto at(double t) {
    return [t](const Picture& p) { return std::abs(square(p).time - t) < 0.15; };
}

class BeatsAndSync : public PlayerWindow {
protected:
    void startShow(const EnvChanges& env = {}) {
        show_.write("demo.ini", "bpm 120\nbeatoffset 0\nrpb 4\n");  // 8 rows a second
        show_.script(kShow);
        ASSERT_NO_FATAL_FAILURE(start(env));
    }
    void expectAfter(const char* chord, double t) {
        key(chord);
        EXPECT_NEAR(square(waitForPicture(at(t), 10)).time, t, 0.15) << chord;
    }
};

// Paused at the start (Home): . and , move a beat, with Shift a bar; Shift+[ and Shift+]
// put the loop on the bars nearest the time, so the show loops from 13 back to 11.
TEST_F(BeatsAndSync, BeatKeysAndTheLoopOnBars) {
    ASSERT_NO_FATAL_FAILURE(startShow());
    ASSERT_TRUE(waitForPicture([](const Picture& p) { return square(p).time >= 10; }, 15).valid());
    key("p");
    ASSERT_NO_FATAL_FAILURE(expectAfter("Home", 10));
    ASSERT_NO_FATAL_FAILURE(expectAfter("period", 10.5));
    ASSERT_NO_FATAL_FAILURE(expectAfter("shift+period", 11));
    ASSERT_NO_FATAL_FAILURE(expectAfter("shift+period", 13));
    ASSERT_NO_FATAL_FAILURE(expectAfter("comma", 12.5));
    ASSERT_NO_FATAL_FAILURE(expectAfter("shift+comma", 11));
    ASSERT_NO_FATAL_FAILURE(expectAfter("period", 11.5));
    key("shift+bracketleft");  // nearest bar: 11
    ASSERT_NO_FATAL_FAILURE(expectAfter("period", 12));
    ASSERT_NO_FATAL_FAILURE(expectAfter("period", 12.5));
    key("shift+bracketright");  // nearest bar: 13
    key("l");
    key("p");
    // The show passes 12.5 (where the loop's end was asked for) and comes back to 11.
    EXPECT_GT(square(waitForPicture([](const Picture& p) { return square(p).time > 12.7; }, 10)).time, 12.7);
    const Square back = square(waitForPicture([](const Picture& p) { return square(p).time < 11.5; }, 10));
    EXPECT_GE(back.time, 10.9);
    EXPECT_LT(back.time, 11.5);
}

// The editor moves the show by rows, pauses it and lays its key over the script's y; a
// dropped connection keeps the key, and the player comes back to the next editor, which has
// no keys, so the script's y returns.
TEST_F(BeatsAndSync, SyncEditorMovesPausesAndKeysTheShow) {
    synctest::TestEditor editor;
    ASSERT_NE(editor.port(), 0);
    ASSERT_NO_FATAL_FAILURE(startShow({"DEMO_SYNC=" + editor.address()}));
    const auto idle = [] {};
    ASSERT_TRUE(editor.accept(idle, 10000)) << player_->errorSoFar();
    ASSERT_TRUE(editor.handshake(idle));
    std::string name;
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(editor.getTrack(name, idle));
    EXPECT_EQ(name, "l.rotation");  // the layer by the variable it was assigned to
    std::uint32_t row = 0;
    ASSERT_TRUE(editor.rowsUntil(81, row, idle));  // the player's row as it plays past 10 s

    ASSERT_TRUE(editor.pause(true));
    ASSERT_TRUE(editor.setRow(160));
    Square s = square(waitForPicture(at(20), 10));
    EXPECT_NEAR(s.time, 20, 0.15);
    ASSERT_TRUE(editor.setKey(5, 0, 100, 0));  // l.position.y
    s = square(waitForPicture([](const Picture& p) { return std::abs(square(p).y - 100) < 2; }, 10));
    EXPECT_NEAR(s.y, 100, 2);
    EXPECT_NEAR(s.time, 20, 0.15);  // still paused

    editor.drop();
    ASSERT_TRUE(editor.accept(idle, 10000)) << "the player did not connect again";
    EXPECT_NEAR(square(shot()).y, 100, 2) << "the key went with the connection";
    ASSERT_TRUE(editor.handshake(idle));
    s = square(waitForPicture([](const Picture& p) { return std::abs(square(p).y - 300) < 2; }, 10));
    EXPECT_NEAR(s.y, 300, 2);
}

}  // namespace
}  // namespace player
