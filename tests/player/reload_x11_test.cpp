// Reloads in the player's window on a private X server: a file run with dofile and a scene,
// edited, show after Space, Space; with DEMO_RELOAD=keep-time an edit reloads without keys and the
// show goes on at the show time it had, with the music from there. The show time is read
// off the screen: a green square moves 10 pixels to the right every second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scene/y3d_writer.h"
#include "tests/player/player_window.h"
#include "tools/demo-capture/wav_writer.h"

namespace player {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGrey = 0x808080;

class PlayerReload : public PlayerWindow {
protected:
    void TearDown() override {
        if (player_ && player_->running()) {
            server_->key(window_, "Escape");
            EXPECT_TRUE(player_->waitFor(10)) << "the player did not end";
        }
    }
};

bool background(const Picture& p, std::uint32_t colour) { return p.valid() && near(p.at(600, 400), colour); }
// The background on both sides of the square's rows too: a read of the screen may meet a
// frame half written, new below and old above.
bool wholeFrame(const Picture& p, std::uint32_t colour) {
    return background(p, colour) && near(p.at(20, 230), colour) && near(p.at(20, 250), colour);
}

// The show time the square's centre shows (x = 320 + 10 t), -1 without a square. Only its
// rows are looked at, below the overlay's text.
double squareTime(const Picture& p) {
    if (!p.valid()) return -1;
    const Box b = p.crop(Box{0, 200, p.width, 280}).bounds(nearTo(kGreen, 0x40));
    if (b.empty()) return -1;
    return ((b.x0 + b.x1) / 2.0 - 320.0) / 10.0;
}

std::string movingSquare(const char* clear, const char* extra = "") {
    return std::string("setendtime(60) setclearcolor(") + clear + ", 255) " + extra +
           " l = layer(0) start(0, l) setimagescale(0, l, 0.0625, 0.0625) "
           "setimagecolor(0, l, 0, 255, 0, 255) setimagepos(0, l, 320, 240) setimagepos(30, l, 620, 240)\n";
}

TEST_F(PlayerReload, AnEditedDofileFileShowsAfterSpaceSpace) {
    show_.script("setendtime(60) dofile(\"data/colour.lua\")\n");
    show_.write("data/colour.lua", "setclearcolor(255, 0, 0, 255)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(background(waitForPicture([](const Picture& q) { return background(q, kRed); }, 15), kRed));

    show_.write("data/colour.lua", "setclearcolor(0, 0, 255, 255)\n");
    // The watcher looks every 0.1 s; a restart before it has seen the edit runs nothing, so
    // Space, Space is repeated until the new colour shows.
    Picture p;
    for (int i = 0; i < 10 && !background(p, kBlue); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(server_->key(window_, "space"));
        ASSERT_TRUE(server_->key(window_, "space"));
        p = waitForPicture([](const Picture& q) { return background(q, kBlue); }, 3);
    }
    EXPECT_TRUE(background(p, kBlue)) << "the edited dofile file did not run";
}

// The overlay's yellow lines say what the show does: an edit noticed waits for Space, Space
// ("reloading ..."), Space holds the show (a line of its own), the second Space reloads
// ("reloaded ..." for a moment, then nothing).
int yellowInRow(const Picture& p, int row) {
    return p.count(nearTo(0xFFFF40, 0x30), Box{0, row * 14 + 3, 400, row * 14 + 11});
}
int yellowLines(const Picture& p) {
    int lines = 0;
    for (int row = 3; row < 8; ++row)
        if (yellowInRow(p, row) > 100) ++lines;  // a line has hundreds; a taller glyph reaches the next row
    return lines;
}
std::string yellowRows(const Picture& p) {
    std::string s;
    for (int row = 0; row < 8; ++row) s += std::to_string(yellowInRow(p, row)) + " ";
    return s;
}

TEST_F(PlayerReload, TheOverlaySaysWhenAnEditIsNoticedHeldAndReloaded) {
    show_.script("setendtime(60) setclearcolor(0, 0, 0, 255)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    auto lines = [](int n) { return [n](const Picture& q) { return q.valid() && yellowLines(q) == n; }; };
    ASSERT_EQ(yellowLines(waitForPicture(lines(0), 15)), 0);
    show_.script("setendtime(60) setclearcolor(0, 0, 64, 255)\n");
    const Picture noticed = waitForPicture(lines(1), 10);
    EXPECT_EQ(yellowLines(noticed), 1) << "the edit was not noticed; yellow by row: " << yellowRows(noticed);
    key("space");
    EXPECT_EQ(yellowLines(waitForPicture(lines(2), 10)), 2) << "no line for the held show";
    key("space");
    const Picture reloaded = waitForPicture([](const Picture& q) { return background(q, 0x000040) && yellowLines(q) == 1; }, 10);
    EXPECT_TRUE(background(reloaded, 0x000040) && yellowLines(reloaded) == 1) << "no reloaded line";
    EXPECT_EQ(yellowLines(waitForPicture(lines(0), 10)), 0) << "the reloaded line stayed";
}

// A camera at (0, 0, -10) with a horizontal field of view of 90 degrees, and a glowing green
// rectangle from x0 to x1 (|y| < 3) in the plane z = 0: on the 640 x 480 window it covers
// x = 320 (1 + x / 10).
std::string greenRectangle(float x0, float x1) {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    w.animationRange(0, 30, 160);
    w.beginDummy();
    w.nodeHeader("origin", 1000, -1, -1);
    w.end();
    w.beginCamera({0, 1.5707963f, 10, {0, 0}});
    w.nodeHeader("cam", 1001, -1, 1000);
    w.positionKeys({{0, 0, 0, -10}});
    w.end();
    Y3dMaterialDesc glowing;
    glowing.diffuse = {0, 0, 0};
    glowing.emissive = {0, 1, 0};
    w.beginMaterial(glowing);
    w.end();
    w.beginMesh();
    w.nodeHeader("rectangle", 1, -1, -1);
    w.vertexList({{x0, -3, 0, 0, 0, -1, 0, 1}, {x0, 3, 0, 0, 0, -1, 0, 0},
                  {x1, 3, 0, 0, 0, -1, 1, 0}, {x1, -3, 0, 0, 0, -1, 1, 1}});
    w.faceList(0, {{1, 0, 2}, {2, 0, 3}});
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
    w.end();
    return std::string(w.bytes().begin(), w.bytes().end());
}

// The rectangle on the left (x 64 to 256), then the file edited to put it on the right
// (x 384 to 576): after Space, Space the scene is drawn as the file now is.
TEST_F(PlayerReload, AnEditedSceneIsDrawnNewAfterSpaceSpace) {
    show_.write("data/room.y3d", greenRectangle(-8, -2));
    show_.script("setendtime(60) setclearcolor(0, 0, 0, 255) loady3d(\"room.y3d\") "
                 "s = layer(2, \"room.y3d\", \"cam\") start(0, s) clear(s, 1, 1)\n");
    ASSERT_NO_FATAL_FAILURE(start());
    auto left = [](const Picture& q) { return q.valid() && near(q.at(160, 300), kGreen, 8) && near(q.at(480, 300), 0, 8); };
    auto right = [](const Picture& q) { return q.valid() && near(q.at(480, 300), kGreen, 8) && near(q.at(160, 300), 0, 8); };
    ASSERT_TRUE(left(waitForPicture(left, 15))) << "the scene did not show";

    show_.write("data/room.y3d", greenRectangle(2, 8));
    Picture p;
    for (int i = 0; i < 10 && !right(p); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(server_->key(window_, "space"));
        ASSERT_TRUE(server_->key(window_, "space"));
        p = waitForPicture(right, 3);
    }
    EXPECT_TRUE(right(p)) << "the edited scene was not drawn";
}

// 25 s of mono 44100 Hz whose samples count up modulo 30000, so each names its position; a
// whole number of seconds, so the music's byte rate is the exact 88200.
void writeRamp(const fs::path& path) {
    std::vector<std::int16_t> ramp(25 * 44100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i % 30000);
    ASSERT_TRUE(writeWav(path.string(), ramp.data(), std::uint32_t(ramp.size()), 1, 44100));
}

// The frames (left channel) of SDL's disk audio output so far.
std::vector<std::int16_t> leftChannel(const ShowFolder& show) {
    const std::string bytes = show.read("audio.raw");
    std::vector<std::int16_t> left(bytes.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes.data() + i * 4, 2);
    return left;
}

// Where the ramp jumps after frame `from` (the music started somewhere new): "value,next"
// for each jump, silence skipped.
std::vector<std::string> rampJumps(const std::vector<std::int16_t>& s, std::size_t from) {
    std::vector<std::string> jumps;
    for (std::size_t i = std::max<std::size_t>(from, 1); i + 1 < s.size(); ++i)
        if (s[i] != 0 && s[i] != (s[i - 1] + 1) % 30000)
            jumps.push_back(std::to_string(s[i]) + "," + std::to_string(s[i + 1]));
    return jumps;
}

// The show time is read from the square, never from the clock: while the show runs an edit
// may not take it back; while it is paused (P) an edit keeps it to the pixel, also when the
// new start time lies past it (then it is the start time), and P goes on from there with
// the music.
TEST_F(PlayerReload, KeepTimeReloadsAtOnceAndGoesOnAtTheShowTime) {
    ASSERT_NO_FATAL_FAILURE(writeRamp(show_ / "ramp.wav"));
    const char* music = "loadmusic(\"ramp.wav\") setmusicstarttime(0.5)";
    show_.script(movingSquare("255, 0, 0", music));
    ASSERT_NO_FATAL_FAILURE(start({"DEMO_RELOAD=keep-time", "SDL_AUDIODRIVER=disk",
                                   "SDL_DISKAUDIOFILE=" + (show_ / "audio.raw").string()}));

    // At show time 5 or later, the script is edited; without a key the new colour shows, and
    // the square goes on from where it was instead of from 0.
    Picture p = waitForPicture([](const Picture& q) { return wholeFrame(q, kRed) && squareTime(q) >= 5; }, 30);
    const double before = squareTime(p);
    ASSERT_GE(before, 5) << "the show did not reach 5 s";
    show_.script(movingSquare("0, 0, 255", music));
    p = waitForPicture([](const Picture& q) { return wholeFrame(q, kBlue) && squareTime(q) >= 0; }, 15);
    ASSERT_TRUE(wholeFrame(p, kBlue)) << "the edit was not reloaded without keys";
    EXPECT_GE(squareTime(p), before - 0.15) << "the show went back";

    // Paused: the time stands, and a reload keeps it.
    key("p");
    double paused = -1;
    p = waitForPicture([&](const Picture& q) {
        const double t = squareTime(q), last = paused;
        paused = t;
        return wholeFrame(q, kBlue) && t >= 0 && t == last;
    }, 10);
    ASSERT_GE(paused, before - 0.15) << "the pause did not hold";
    show_.script(movingSquare("128, 128, 128", music));
    p = waitForPicture([](const Picture& q) { return wholeFrame(q, kGrey) && squareTime(q) >= 0; }, 15);
    ASSERT_TRUE(wholeFrame(p, kGrey)) << "the paused show was not reloaded";
    EXPECT_NEAR(squareTime(p), paused, 0.15) << "the reload moved the paused show";

    // A start time moved past the show time: it stands at 20; P goes on from there, and the
    // music from 0.5 + 20 s, frame 904050, whose sample is 4050.
    show_.script(movingSquare("255, 0, 0", (std::string(music) + " setstarttime(20)").c_str()));
    p = waitForPicture([](const Picture& q) { return wholeFrame(q, kRed) && squareTime(q) >= 0; }, 15);
    ASSERT_TRUE(wholeFrame(p, kRed)) << "the third edit was not reloaded";
    EXPECT_NEAR(squareTime(p), 20, 0.15);
    const std::size_t heard = leftChannel(show_).size();
    key("p");
    p = waitForPicture([](const Picture& q) { return wholeFrame(q, kRed) && squareTime(q) > 20.2; }, 15);
    EXPECT_GT(squareTime(p), 20.2) << "P did not resume";
    std::vector<std::string> jumps;
    bool found = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!found && Clock::now() < deadline) {
        jumps = rampJumps(leftChannel(show_), heard);
        found = std::find(jumps.begin(), jumps.end(), "4050,4051") != jumps.end();
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(found) << "the music did not start again at 20.5 s; jumps: " << testing::PrintToString(jumps);
}

}  // namespace
}  // namespace player
