// Editing in the studio through the real player: a key of the running show dragged in time
// changes the picture at once; Ctrl+S writes the new time into the call that made the key,
// every other byte of the script kept, and the reloaded show (and demo-capture of the saved
// script) draws what the studio showed.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/player/studio_window.h"

namespace player {
namespace {

constexpr std::uint32_t kKeyMark = 0xF0D040, kLocked = 0x8C8C96;

// The mark at the foot of a track row of the editable key within 4 pixels of column `x`
// (the lowest yellow there: the dots on the curves above it change values, not times).
bool findKey(const Picture& p, int x, int top, int* kx, int* ky, std::uint32_t colour = kKeyMark) {
    for (int y = p.height - 1; y >= top; --y)
        for (int dx = -4; dx <= 4; ++dx)
            if (x + dx >= 0 && x + dx < p.width && p.at(x + dx, y) == colour) return *kx = x, *ky = y - 3, true;
    return false;
}

// The time of the call "setimagepos(T, runner, 400, 300)" in the script, and the script
// with T written as "T".
double callTime(const std::string& script, std::string* withoutTime) {
    const std::string tail = ", runner, 400, 300)";
    const std::size_t end = script.find(tail), open = script.rfind("setimagepos(", end);
    if (end == std::string::npos || open == std::string::npos) return std::nan("");
    const std::size_t from = open + 12;
    *withoutTime = script.substr(0, from) + "T" + script.substr(end);
    return std::strtod(script.substr(from, end - from).c_str(), nullptr);
}

TEST_F(Studio, DraggingAKeyChangesThePictureAndCtrlSWritesItIntoTheScript) {
    const std::string original = show_.read("data/script.lua");
    std::string originalRest;
    ASSERT_EQ(callTime(original, &originalRest), 30.0);
    openStudio();
    // The runner's tracks, and the show at 30 s, where the middle key is.
    server_->xdotool("mousemove --window " + window_ + " 12 " + std::to_string(rowsTop_ + 11) + " click 1");
    ASSERT_NO_FATAL_FAILURE(scrubTo(30.0));
    Picture window;
    int kx = 0, ky = 0;
    window = waitForPicture([&](const Picture& q) { return findKey(q, rulerX(30.0), rowsTop_ + 22, &kx, &ky); }, 10);
    ASSERT_TRUE(findKey(window, rulerX(30.0), rowsTop_ + 22, &kx, &ky)) << "no key mark at 30 s";

    // Dragged to about 40 s: at 30 s the square is three quarters of the way from 100 to 400.
    const std::string to = std::to_string(rulerX(40.0)) + " " + std::to_string(ky);
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(kx) + " " + std::to_string(ky) +
                     " mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a frame sees the press
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(35.0)) + " " + std::to_string(ky));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server_->xdotool("mousemove --window " + window_ + " " + to);
    const Picture moved = steadyPicture([](const Picture& q) { return shownTime(q) < 25.0; });
    server_->xdotool("mouseup 1");
    const double shown = shownTime(moved);
    EXPECT_NEAR(shown, 22.5, 1.0) << "the picture at 30 s did not follow the key";

    // Undo puts the key back, redo moves it again.
    key("ctrl+z");
    EXPECT_NEAR(shownTime(steadyPicture([](const Picture& q) { return std::abs(shownTime(q) - 30.0) < 0.15; })), 30.0, 0.15)
        << "Ctrl+Z did not undo the move";
    key("ctrl+shift+z");
    EXPECT_NEAR(shownTime(steadyPicture([&](const Picture& q) { return std::abs(shownTime(q) - shown) < 0.15; })), shown,
                0.15)
        << "Ctrl+Shift+Z did not redo the move";

    key("ctrl+s");
    std::string saved;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((saved = show_.read("data/script.lua")) == original && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string savedRest;
    const double written = callTime(saved, &savedRest);
    EXPECT_EQ(savedRest, originalRest) << "more than the key's time changed:\n" << saved;
    EXPECT_NEAR(written, 40.0, 0.5) << saved;
    EXPECT_NEAR(written * 30.0, std::round(written * 30.0), 1e-3) << "not on a frame: " << written;
    // The square where the written key puts it: 100 + 300 x 30 / written.
    const double expected = (300.0 * 30.0 / written) / 10.0;
    EXPECT_NEAR(shown, expected, 0.15);

    // The reloaded show stands at 30 s and draws the same; so does the saved script alone.
    const Picture reloaded = steadyPicture([&](const Picture& q) { return std::abs(shownTime(q) - expected) < 0.15; });
    EXPECT_NEAR(shownTime(reloaded), expected, 0.15) << "the reloaded show draws otherwise";
    // The key stays selected (white) where it went.
    int sx = 0, sy = 0;
    const auto selectedMark = [&](const Picture& q) {
        for (int y = rowsTop_ + 22; y < q.height; ++y)
            for (int dx = -4; dx <= 4; ++dx)
                if (q.at(rulerX(written) + dx, y) == 0xFFFFFF) return sx = dx, sy = y, true;
        return false;
    };
    EXPECT_TRUE(selectedMark(waitForPicture(selectedMark, 10))) << "the key is not selected after the reload";
    EXPECT_EQ(show_.capture("--at 30 --no-overlay").exitCode, 0);
    EXPECT_NEAR(shownTime(loadPng(show_ / "out/at-30.000.png")), expected, 0.15);
}

// The fields of the inspector line under the tool bar: runs of the fields' colour, left to
// right (time, then the components); their middles' x and the line's y.
constexpr std::uint32_t kField = 0x162842;
std::vector<int> inspectorFields(const Picture& p, int* y) {
    for (int row = kShowHeight; row < p.height; ++row) {
        std::vector<int> middles;
        for (int x = 0, run = 0; x <= p.width; ++x) {
            if (x < p.width && p.at(x, row) == kField) {
                ++run;
                continue;
            }
            if (run >= 40) middles.push_back(x - run / 2);
            run = 0;
        }
        if (middles.size() >= 3) return *y = row + 3, middles;
    }
    return {};
}

// A typed x for the middle key moves the square at 30 s; Insert adds a key at the playhead
// on the selected key's track and Delete takes it away again; Ctrl+S writes the typed value.
TEST_F(Studio, TypedValuesInsertAndDeleteEditKeys) {
    const std::string original = show_.read("data/script.lua");
    openStudio();
    server_->xdotool("mousemove --window " + window_ + " 12 " + std::to_string(rowsTop_ + 11) + " click 1");
    ASSERT_NO_FATAL_FAILURE(scrubTo(30.0));
    int kx = 0, ky = 0, fy = 0;
    Picture window = waitForPicture([&](const Picture& q) { return findKey(q, rulerX(30.0), rowsTop_ + 22, &kx, &ky); }, 10);
    ASSERT_TRUE(findKey(window, rulerX(30.0), rowsTop_ + 22, &kx, &ky));
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(kx) + " " + std::to_string(ky) + " click 1");
    window = waitForPicture([&](const Picture& q) { return inspectorFields(q, &fy).size() >= 4; }, 10);
    const std::vector<int> fields = inspectorFields(window, &fy);
    ASSERT_GE(fields.size(), 4u) << "no inspector for the selected key";
    // The x field (after the time's): its text all chosen, 250 typed over it.
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(fields[1]) + " " + std::to_string(fy) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    key("ctrl+a");
    server_->xdotool("type --delay 30 250");
    key("Return");
    Picture p = steadyPicture([](const Picture& q) { return std::abs(shownTime(q) - 15.0) < 0.15; });
    EXPECT_NEAR(shownTime(p), 15.0, 0.15) << "the typed x did not move the square at 30 s";

    // At 45 s: Insert makes a key (the mark appears, the picture stays), Delete removes it.
    ASSERT_NO_FATAL_FAILURE(scrubTo(45.0, 37.5));  // x 475, half way from 250 to 700
    key("Insert");
    int nx = 0, ny = 0;
    const auto newMark = [&](const Picture& q) {  // beside the playhead's line over it
        for (int y = rowsTop_ + 22; y < q.height; ++y)
            for (int dx = -4; dx <= 4; ++dx)
                if (q.at(rulerX(45.0) + dx, y) == 0xFFFFFF) return nx = rulerX(45.0) + dx, ny = y, true;
        return false;
    };
    EXPECT_TRUE(newMark(waitForPicture(newMark, 10))) << "no selected key at 45 s after Insert";
    key("Delete");
    EXPECT_FALSE(newMark(waitForPicture([&](const Picture& q) { return !newMark(q); }, 10))) << "Delete left the key";

    key("ctrl+s");
    std::string saved;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((saved = show_.read("data/script.lua")) == original && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string expected = original;
    expected.replace(expected.find("setimagepos(30, runner, 400"), 27, "setimagepos(30, runner, 250");
    EXPECT_EQ(saved, expected);
}

// An interval's start dragged from 0 to about 20 s: at 10 s the layer no longer draws; Ctrl+S
// writes the new start into its `start` call and nothing else.
TEST_F(Studio, DraggingAnIntervalsStartMovesItAndCtrlSWritesIt) {
    const std::string original = show_.read("data/script.lua");
    openStudio();
    ASSERT_NO_FATAL_FAILURE(scrubTo(10.0));
    const int y = rowsTop_ + 11;
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(0.0) + 3) + " " + std::to_string(y) +
                     " mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a frame sees the press
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(10.0)) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(20.0)) + " " + std::to_string(y));
    const Picture moved = steadyPicture([](const Picture& q) { return redPixels(q) == 0; });
    server_->xdotool("mouseup 1");
    EXPECT_EQ(redPixels(moved), 0) << "the runner still draws at 10 s";
    EXPECT_GT(greenPixels(moved), 200);

    key("ctrl+s");
    std::string saved;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((saved = show_.read("data/script.lua")) == original && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t at = saved.find("start(");
    ASSERT_NE(at, std::string::npos) << saved;
    const std::size_t comma = saved.find(", runner)", at);
    ASSERT_NE(comma, std::string::npos) << saved;
    EXPECT_NEAR(std::strtod(saved.substr(at + 6, comma - at - 6).c_str(), nullptr), 20.0, 0.5) << saved;
    EXPECT_EQ(saved.substr(0, at + 6) + saved.substr(comma), original.substr(0, at + 6) + original.substr(at + 7))
        << "more than the start changed:\n" << saved;
}

// The same show with the middle key's time computed: the key is shown locked (grey), a drag
// moves nothing, and Ctrl+S leaves the script as it was.
class LockedKeyStudio : public Studio {
protected:
    std::string script() const override {
        std::string s = kStudioShow;
        s.replace(s.find("setimagepos(30,"), 15, "setimagepos(15 * 2,");
        return s;
    }
};

TEST_F(LockedKeyStudio, AComputedKeyIsLockedAndADragMovesNothing) {
    const std::string original = show_.read("data/script.lua");
    ASSERT_NE(original.find("setimagepos(15 * 2,"), std::string::npos);
    openStudio();
    server_->xdotool("mousemove --window " + window_ + " 12 " + std::to_string(rowsTop_ + 11) + " click 1");
    ASSERT_NO_FATAL_FAILURE(scrubTo(30.0));
    int kx = 0, ky = 0;
    const Picture window = waitForPicture([&](const Picture& q) { return findKey(q, rulerX(30.0), rowsTop_ + 22, &kx, &ky, kLocked); }, 10);
    ASSERT_TRUE(findKey(window, rulerX(30.0), rowsTop_ + 22, &kx, &ky, kLocked)) << "no locked key mark at 30 s";
    EXPECT_FALSE(findKey(window, rulerX(30.0), rowsTop_ + 22, &kx, &ky)) << "an editable mark at 30 s";
    findKey(window, rulerX(30.0), rowsTop_ + 22, &kx, &ky, kLocked);

    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(kx) + " " + std::to_string(ky) +
                     " mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(40.0)) + " " + std::to_string(ky));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server_->xdotool("mouseup 1");
    // Frames after the drag: the show at 31 s and back at 30 s stands where the keys say.
    ASSERT_NO_FATAL_FAILURE(scrubTo(31.0));
    ASSERT_NO_FATAL_FAILURE(scrubTo(30.0));
    key("ctrl+s");
    ASSERT_NO_FATAL_FAILURE(scrubTo(29.0));  // after the save's frame
    EXPECT_EQ(show_.read("data/script.lua"), original);
}

}  // namespace
}  // namespace player
