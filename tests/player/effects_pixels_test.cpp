// The grid warp and the capture effect through demo-capture: the warped picture samples the
// texture where the pull toward the centres puts each grid point, and a captured picture
// appears where a later image layer draws it, turned and scaled, also after device resets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

// 256 x 256: red counts up with x, green with y, so a pixel names the texel it came from.
void writeRamp(const ShowFolder& show) {
    ASSERT_TRUE(show.png("data/ramp.png", 256, 256, [](int x, int y) {
        return 0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8;
    }));
}

// The red and green a linear sample of the ramp gives at texture coordinates (u, v).
int rampAt(float t) { return static_cast<int>(std::lround(t * 256.0f - 0.5f)); }

// Grid point (i, j) of the 64 x 64 grid on a 640 x 480 screen: the pixel it falls on.
int gridX(int i) { return static_cast<int>(i * 640.0f / 63.0f); }
int gridY(int j) { return static_cast<int>(j * 480.0f / 63.0f); }

struct GridPoint {
    int i, j;
    float u, v;  // texture coordinates after the pull
};

void expectSamples(const Picture& p, const std::vector<GridPoint>& points) {
    for (const GridPoint& g : points) {
        const std::uint32_t c = p.at(gridX(g.i), gridY(g.j));
        const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF);
        EXPECT_NEAR(red, rampAt(g.u), 3) << "grid point " << g.i << ", " << g.j << ": " << hex(c);
        EXPECT_NEAR(green, rampAt(g.v), 3) << "grid point " << g.i << ", " << g.j << ": " << hex(c);
    }
}

// One centre fixed at the middle of the texture (its track radius 0), pulling by 0.1; the
// other pulls by nothing.
const char* const kWarp =
    "setendtime(5) loadtexture('ramp.png') m = layer(4, 'ramp.png') start(0, m) "
    "setmuglutrackradius1(0, m, 0, 0) setmugluradius2(0, m, 0, 0) ";

TEST(GridWarpPixels, PointsArePulledTowardTheCentre) {
    ShowFolder show;
    writeRamp(show);
    show.script(std::string(kWarp) + "setmugluradius1(0, m, 0.1, 0.1)\n");
    RunResult r = show.capture("--no-overlay --at 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = loadPng(show / "out/at-1.000.png");
    ASSERT_TRUE(p.valid());
    const float d = 0.1f / std::sqrt(2.0f);
    expectSamples(p, {
        {16, 32, 0.35f, 0.5f},              // left of the centre: samples further right
        {48, 32, 0.65f, 0.5f},              // right of it: further left
        {32, 16, 0.5f, 0.35f},              // above it: further down
        {16, 16, 0.25f + d, 0.25f + d},     // diagonally
        {56, 56, 0.875f - d, 0.875f - d},
    });
    // The same keys with no pull at all show the texture at rest (0 to 63/64).
    show.script(std::string(kWarp) + "setmugluradius1(0, m, 0, 0)\n");
    r = show.capture("--no-overlay --at 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSamples(loadPng(show / "out/at-1.000.png"),
                  {{16, 32, 0.25f, 0.5f}, {48, 32, 0.75f, 0.5f}, {32, 16, 0.5f, 0.25f}});
}

// Into a 128 x 128 capture texture: all red, its top-left quarter blue. A later image layer
// shows the texture on the screen, which has nothing else on it, with point filtering so
// that the quarter keeps its sharp edges.
const char* const kCapture =
    "setendtime(5) setclearcolor(0, 0, 0, 255) loadtexture('red.png') loadtexture('blue.png') "
    "createcapturetexture('cap', 128, 128) "
    "b = layer(3, 'cap', 0) start(0, b) "
    "f = layer(0, 'red.png') start(0, f) clear(f, 1, 1) setimagescale(0, f, 10, 8) "
    "q = layer(0, 'blue.png') start(0, q) setimagepos(0, q, 160, 120) setimagescale(0, q, 5, 3.75) "
    "e = layer(3, 'cap', 1) start(0, e) "
    "s = layer(0, 'cap', 2, 1, 0) start(0, s) setimagepos(0, s, 200, 150) ";

TEST(CapturePixels, CapturedPictureAppearsWhereTheImageLayerDrawsIt) {
    ShowFolder show;
    ASSERT_TRUE(show.png("data/red.png", 64, 64, 0xFFFF0000u));
    ASSERT_TRUE(show.png("data/blue.png", 64, 64, 0xFF0000FFu));
    struct Case {
        const char* name;
        const char* keys;
        const char* args;
        Box box, blue;  // the picture on the screen, and its blue quarter
    } cases[] = {
        {"as it is", "", "--at 1", {136, 86, 264, 214}, {136, 86, 200, 150}},
        // A quarter turn clockwise takes the top-left quarter to the top right; 1.5 times.
        {"turned and scaled", "setimagerot(0, s, 90) setimagescale(0, s, 1.5, 1.5)", "--at 1",
         {104, 54, 296, 246}, {200, 54, 296, 150}},
        {"after device resets", "setimagerot(0, s, 90) setimagescale(0, s, 1.5, 1.5)",
         "--at 1 --at 2 --at 3 --reset-at 0.5 --reset-at 2", {104, 54, 296, 246},
         {200, 54, 296, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show.script(std::string(kCapture) + c.keys + "\n");
        show.remove("out");
        const RunResult r = show.capture(std::string("--no-overlay ") + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const char* file : {"out/at-1.000.png", "out/at-3.000.png"}) {
            if (!fs::exists(show / file)) continue;
            SCOPED_TRACE(file);
            const Picture p = loadPng(show / file);
            ASSERT_TRUE(p.valid());
            // The picture's box holds the captured pixels and the quarter's box the blue ones.
            // Edges may be a pixel off: a point sample on a texel boundary may fall on either
            // side (and wrap round to the texture's far edge).
            auto captured = [](std::uint32_t px) { return near(px, kRed, 8) || near(px, kBlue, 8); };
            auto grow = [](const Box& b, int by) {
                return Box{b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
            };
            auto area = [](const Box& b) { return (b.x1 - b.x0) * (b.y1 - b.y0); };
            const Box box = c.box, blue = c.blue;
            EXPECT_EQ(p.count(captured, grow(box, -1)), area(grow(box, -1)));
            EXPECT_EQ(p.count(captured), p.count(captured, grow(box, 1)));
            EXPECT_EQ(p.count(nearTo(kBlue, 8), grow(blue, -1)), area(grow(blue, -1)));
            // No blue inside the picture away from its quarter, only red.
            const Box inner = grow(box, -1);
            const int blueInside = p.count(nearTo(kBlue, 8), inner);
            EXPECT_LE(blueInside, area(grow(blue, 1)));
            EXPECT_EQ(p.count(nearTo(kRed, 8), inner) + blueInside, area(inner));
            EXPECT_GE(p.count(nearTo(kRed, 8), inner), area(inner) - area(grow(blue, 1)));
            EXPECT_EQ(p.count(nearTo(kBlack, 0)) + p.count(captured, grow(box, 1)) -
                          p.count(captured, grow(box, -1)),
                      640 * 480 - area(grow(box, -1)));
        }
        if (std::string(c.args).find("reset") != std::string::npos) {
            EXPECT_NE(r.err.find("device reset before show time 1.000"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("device reset before show time 2.000"), std::string::npos) << r.err;
        }
    }
}

// A screen-sized capture (larger than 512 x 512) cleared on the first
// layer after the begin: a red square moving across it leaves no trail from earlier frames.
TEST(CapturePixels, ScreenSizedCaptureIsClearedEveryFrame) {
    ShowFolder show;
    ASSERT_TRUE(show.png("data/red.png", 64, 64, 0xFFFF0000u));
    show.script(
        "setendtime(5) setclearcolor(0, 0, 0, 255) loadtexture('red.png') "
        "createcapturetexture('cap', 640, 480) "
        "b = layer(3, 'cap', 0) start(0, b) "
        "m = layer(0, 'red.png') start(0, m) clear(m, 1, 1) "
        "setimagepos(0, m, 100, 240) setimagepos(2, m, 500, 240) "
        "e = layer(3, 'cap', 1) start(0, e) "
        "s = layer(0, 'cap', 2, 1, 0) start(0, s)\n");
    const RunResult r = show.capture("--no-overlay --at 0 --at 1 --at 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = loadPng(show / "out/at-2.000.png");
    ASSERT_TRUE(p.valid());
    EXPECT_TRUE(near(p.at(500, 240), kRed, 8)) << hex(p.at(500, 240));
    EXPECT_EQ(hex(p.at(100, 240)), hex(kBlack));  // where the square was at 0
    EXPECT_EQ(hex(p.at(300, 240)), hex(kBlack));  // and at 1
    const Box red = p.bounds(nearTo(kRed, 8));  // the square as it is now, a pixel either way
    EXPECT_NEAR(red.x0, 468, 1);
    EXPECT_NEAR(red.y0, 208, 1);
    EXPECT_NEAR(red.x1, 532, 1);
    EXPECT_NEAR(red.y1, 272, 1);
}

}  // namespace
}  // namespace player
