// Image layers through demo-capture: each case is a small show, captured at one time, and
// the pixels expected from the layer rules (placement in the 640 x 480 virtual screen,
// rotation, pivot, scale, colour, blending, alpha test, intervals, clears).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

// Colours in the checks are 0xRRGGBB without alpha, while the texture pixels written further down
// are 0xAARRGGBB. The two forms must not be swapped: as a texture pixel, kRed would have alpha 0.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

using Check = std::function<void(const Picture&)>;

// The pixels of `colour` fill exactly `box`.
Check fills(std::uint32_t colour, Box box) {
    // Captures by value: the returned check is stored in a Case and runs long after `colour` and
    // `box` have gone out of scope.
    return [=](const Picture& p) {
        // Two tests are needed for "exactly". The bounds are taken over the whole picture, so one
        // stray pixel outside the box widens them; the count then finds gaps inside. The box's x1
        // and y1 are exclusive: {288, 224, 352, 256} is 64 x 32, so 2048 pixels must match.
        EXPECT_EQ(toString(p.bounds(nearTo(colour))), toString(box)) << "colour " << hex(colour);
        EXPECT_EQ(p.count(nearTo(colour), box), (box.x1 - box.x0) * (box.y1 - box.y0))
            << "colour " << hex(colour) << " has holes";
    };
}
Check absent(std::uint32_t colour) {
    return [=](const Picture& p) { EXPECT_EQ(p.count(nearTo(colour)), 0) << hex(colour); };
}
// The tolerance absorbs rounding in blended or interpolated colours. EXPECT_PRED3 prints the
// predicate's arguments as plain values on failure, so the message adds the found colour in hex.
Check pixel(int x, int y, std::uint32_t colour, int tolerance = 2) {
    return [=](const Picture& p) {
        EXPECT_PRED3(near, p.at(x, y), colour, tolerance) << "at " << x << "," << y << ": " << hex(p.at(x, y));
    };
}
// Counts against the picture's own width and height, so the check holds for whatever size the case
// asks for.
Check everywhere(std::uint32_t colour) {
    return [=](const Picture& p) { EXPECT_EQ(p.count(nearTo(colour)), p.width * p.height) << hex(colour); };
}

// One row of the tables below. The name becomes part of the test's name. `size` comes last with a
// default so that rows can leave it out; it is pasted unquoted after --size, so it may carry
// further options, as in "800x300 --stretch".
struct Case {
    const char* name;
    std::string script;  // after a black clear colour and an end time of 5
    double time;
    std::vector<Check> checks;
    const char* size = "640x480";
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a Case would be shown as a dump of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Textures of the cases: a 64 x 32 red bar, mid grey, a 64 x 64 square whose left half has
// alpha 0 and right half alpha 1 (of 255), and a 2 x 2 black and white checker.
void writeTextures(const ShowFolder& show) {
    ASSERT_TRUE(show.png("data/bar.png", 64, 32, 0xFFFF0000u));
    ASSERT_TRUE(show.png("data/grey.png", 64, 64, 0xFF808080u));
    // The two halves differ in colour as well as in alpha, so a check can tell which half was
    // drawn: red showing means that texels of alpha 0 got through.
    ASSERT_TRUE(show.png("data/edge.png", 64, 64, [](int x, int) {
        return x < 32 ? 0x00FF0000u : 0x0100FF00u;
    }));
    ASSERT_TRUE(show.png("data/check.png", 2, 2, [](int x, int y) {
        return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }));
}

// Gives the layer no interval, so that a case can add its own. These strings must stay above
// kCases: objects in one file are initialised in order of definition, and the table copies them
// while it is built.
const std::string kBarLayer = "loadtexture(\"bar.png\") l = layer(0, \"bar.png\", 2, 1, 0) ";
const std::string kBar = kBarLayer + "start(0, l) stop(5, l) ";
// The untextured image: 256 x 256 virtual units, drawn in its colour.
const std::string kPlain = "l = layer(0) start(0, l) stop(5, l) ";

// Most boxes follow from the centre (320, 240): the 64 x 32 bar covers 288 to 352 by 224 to 256.
// Stretched to 800 x 300, x is multiplied by 1.25 and y by 0.625, giving 360 to 440 by 140 to 160.
// With keys at 0 and 2, time 1 is half way. For source alpha 128, blue is 50 x 128/255 + 200 x
// 127/255 = 125, or 0x7D. In WindowEndsWithTheLastSortedInterval, time 3 lies inside 0 to 4, yet
// nothing is drawn, because the interval that starts last ends at 2.
const Case kCases[] = {
    {"DefaultsCentreTheImageAtItsOwnSize", kBar, 1, {fills(kRed, {288, 224, 352, 256})}},
    // Stretched over the whole frame, as on a full-screen mode of another aspect.
    {"SizeFollowsANonSquareViewport", kBar, 1, {fills(kRed, {360, 140, 440, 160})}, "800x300 --stretch"},
    {"SizeDoublesOnA1280x960Viewport",
     "loadtexture(\"grey.png\") l = layer(0, \"grey.png\", 2, 1, 0) start(0, l) stop(5, l)", 1,
     {fills(0x808080, {576, 416, 704, 544})}, "1280x960"},
    {"PositionKeyPlacesTheCentre", kBar + "setimagepos(0, l, 100, 50)", 1,
     {fills(kRed, {68, 34, 132, 66})}},
    {"PositionKeysInterpolate", kBar + "setimagepos(0, l, 100, 240) setimagepos(2, l, 300, 240)", 1,
     {fills(kRed, {168, 224, 232, 256})}},
    {"PivotZeroPutsTheTopLeftCornerAtThePosition", kBar + "setimagepivot(0, l, 0, 0)", 1,
     {fills(kRed, {320, 240, 384, 272})}},
    {"PivotOfMinusHalfTheSizeCentres", kBar + "setimagepivot(0, l, -32, -16)", 1,
     {fills(kRed, {288, 224, 352, 256})}},
    // Half way from 0 to 180 degrees: a quarter turn clockwise about the top-left corner.
    {"PositiveRotationTurnsClockwise", kBar + "setimagepivot(0, l, 0, 0) setimagerot(2, l, 180)", 1,
     {fills(kRed, {288, 240, 320, 304})}},
    {"NegativeRotationTurnsCounterClockwise", kBar + "setimagepivot(0, l, 0, 0) setimagerot(1, l, -90)", 1,
     {fills(kRed, {320, 176, 352, 240})}},
    {"PivotKeysOutOfOrderAreEvaluatedInTimeOrder",
     kBar + "setimagepivot(2, l, 0, 0) setimagepivot(0, l, -64, -32)", 1, {fills(kRed, {288, 224, 352, 256})}},
    {"ScaleActsAlongTheScreenAxesAfterRotation",
     kBar + "setimagerot(0, l, 90) setimagescale(0, l, 2, 1)", 1, {fills(kRed, {288, 208, 352, 272})}},
    {"ScaleAboutThePivot", kBar + "setimagepivot(0, l, 0, 0) setimagescale(0, l, 0.5, 3)", 1,
     {fills(kRed, {320, 240, 352, 336})}},
    {"UntexturedImageIs256UnitsInItsColour",
     kPlain + "setimagescale(0, l, 0.25, 0.25) setimagecolor(0, l, 10, 200, 30, 255)", 1,
     {fills(0x0AC81E, {288, 208, 352, 272})}},
    {"TextureModulatedByColour",
     "loadtexture(\"grey.png\") l = layer(0, \"grey.png\", 2, 1, 0) start(0, l) stop(5, l) "
     "setimagecolor(0, l, 255, 0, 255, 255)", 1, {fills(0x800080, {288, 208, 352, 272})}},
    {"ColourKeysInterpolate",
     kPlain + "setimagecolor(0, l, 0, 0, 0, 255) setimagecolor(2, l, 200, 100, 0, 255)", 1,
     {pixel(320, 240, 0x643200)}},
    {"BlendOneZeroReplaces",
     "setclearcolor(0, 0, 200, 255) " + kPlain + "setimagecolor(0, l, 200, 100, 50, 255)", 1,
     {pixel(320, 240, 0xC86432), pixel(10, 10, 0x0000C8)}},
    {"BlendSourceAlphaHalfTransparent",
     "setclearcolor(0, 0, 200, 255) l = layer(0, \"\", 5, 6) start(0, l) stop(5, l) "
     "setimagecolor(0, l, 200, 100, 50, 128)", 1, {pixel(320, 240, 0x64327D)}},
    {"BlendOneOneAdds",
     "setclearcolor(100, 50, 0, 255) l = layer(0, \"\", 2, 2) start(0, l) stop(5, l) "
     "setimagecolor(0, l, 100, 100, 100, 255)", 1, {pixel(320, 240, 0xC89664)}},
    {"BlendDestColourMultiplies",
     "setclearcolor(200, 100, 250, 255) l = layer(0, \"\", 9, 1) start(0, l) stop(5, l) "
     "setimagecolor(0, l, 128, 255, 64, 255)", 1, {pixel(320, 240, 0x64643F)}},
    // Alpha test: texels of alpha 0 are never drawn, alpha 1 is, even with blend one, zero.
    {"AlphaTestDropsOnlyZeroAlpha",
     "setclearcolor(0, 0, 255, 255) loadtexture(\"edge.png\") l = layer(0, \"edge.png\", 2, 1, 0) "
     "start(0, l) stop(5, l)", 1,
     {fills(kGreen, {320, 208, 352, 272}), absent(kRed), pixel(300, 240, kBlue)}},
    {"ColourAlphaZeroDrawsNothing", kBar + "setimagecolor(0, l, 255, 255, 255, 0)", 1,
     {everywhere(kBlack)}},
    // Intervals: both bounds are inside.
    {"IntervalStartIsInside", kBarLayer + "start(1, l) stop(2, l)", 1.0, {fills(kRed, {288, 224, 352, 256})}},
    {"IntervalEndIsInside", kBarLayer + "start(1, l) stop(2, l)",
     2.0, {fills(kRed, {288, 224, 352, 256})}},
    {"JustAfterTheIntervalNothing",
     kBarLayer + "start(1, l) stop(2, l)", 2.001,
     {everywhere(kBlack)}},
    {"JustBeforeTheIntervalNothing",
     kBarLayer + "start(1, l) stop(2, l)", 0.999,
     {everywhere(kBlack)}},
    {"GapBetweenIntervalsGivenOutOfOrder",
     "l = layer(0) start(3, l) stop(4, l) start(1, l) stop(2, l) setimagecolor(0, l, 255, 0, 0, 255)",
     2.5, {everywhere(kBlack)}},
    {"SecondOfIntervalsGivenOutOfOrder",
     "l = layer(0) start(3, l) stop(4, l) start(1, l) stop(2, l) setimagecolor(0, l, 255, 0, 0, 255)",
     3.5, {pixel(320, 240, kRed)}},
    {"WindowEndsWithTheLastSortedInterval",
     "l = layer(0) start(0, l) stop(4, l) start(1, l) stop(2, l) setimagecolor(0, l, 255, 0, 0, 255)",
     3, {everywhere(kBlack)}},
    {"IntervalWithoutStopLastsToTheEnd", kBarLayer + "start(1, l)", 4.9, {fills(kRed, {288, 224, 352, 256})}},
    {"StopAndClearWithoutAnIntervalDoNothing", kBarLayer + "stop(1, l) clear(l, 1, 1)", 0.5, {everywhere(kBlack)}},
    {"LayersDrawInCreationOrder",
     kPlain + "setimagecolor(0, l, 255, 0, 0, 255) m = layer(0) start(0, m) stop(5, m) "
              "setimagescale(0, m, 0.25, 0.25) setimagecolor(0, m, 0, 0, 255, 255)", 1,
     {fills(kBlue, {288, 208, 352, 272}), pixel(200, 240, kRed)}},
};

// A full-screen red layer, then a layer that draws nothing visible (blend zero, one) and
// clears in its interval [1, 2] with a blue clear colour.
std::string clearShow(const char* flags) {
    // The scales make the red layer cover the screen: 256 x 2.5 = 640 and 256 x 1.875 = 480. Layer
    // r must be created before c: layers draw in creation order, so blue at the end shows that c
    // cleared after red was drawn. `flags` supplies the last two arguments of clear, target first
    // and depth second.
    return std::string("setclearcolor(0, 0, 255, 255) r = layer(0) start(0, r) stop(5, r) "
                       "setimagescale(0, r, 2.5, 1.875) setimagecolor(0, r, 255, 0, 0, 255) "
                       "c = layer(0, \"\", 1, 2) start(1, c) stop(2, c) clear(c, ") + flags + ") ";
}

const Case kClearCases[] = {
    {"TargetClearInTheInterval", clearShow("1, 0"), 1.5, {everywhere(kBlue)}},
    {"TargetAndDepthClear", clearShow("1, 1"), 1.5, {everywhere(kBlue)}},
    {"DepthOnlyLeavesTheTarget", clearShow("0, 1"), 1.5, {everywhere(kRed)}},
    {"NoClearFlags", clearShow("0, 0"), 1.5, {everywhere(kRed)}},
    {"NoClearOutsideTheInterval", clearShow("1, 0"), 2.5, {everywhere(kRed)}},
};

// Empty: it only hands a Case to the one test body that both tables share.
class ImagePixels : public ::testing::TestWithParam<Case> {};

// Must return void, because the ASSERT macros leave the function with a plain return.
void runCase(const Case& c) {
    ShowFolder show;
    writeTextures(show);
    // The defaults go in front, so a case's own setclearcolor runs later and replaces the black.
    show.script("setclearcolor(0, 0, 0, 255) setendtime(5) " + c.script + "\n");
    // The same text serves as the --at argument and in the picture's file name, so the two cannot
    // differ: 2.001 leads to out/at-2.001.png. Three decimals are needed to keep 0.999 and 2.001
    // apart from the interval bounds.
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", c.time);
    const RunResult r = show.capture(std::string("--no-overlay --size ") + c.size + " --at " + at);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const Picture p = loadPng(show / ("out/at-" + std::string(at) + ".png"));
    ASSERT_TRUE(p.valid()) << r.err;
    for (const Check& check : c.checks) check(p);
}

TEST_P(ImagePixels, MatchTheLayerRules) { runCase(GetParam()); }

// Names each test after its case instead of its index. GoogleTest needs these names to be unique
// within an instantiation and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Image, ImagePixels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Clear, ImagePixels, ::testing::ValuesIn(kClearCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Point filtering keeps the checker's texels pure; linear filtering, the default, blends
// between them. Any non-zero argument 5 means linear.
TEST(ImageFiltering, LayerArgumentFiveChoosesPointOrLinear) {
    ShowFolder show;
    writeTextures(show);
    // The 2 x 2 checker scaled by 32 is 64 x 64 pixels about the centre, each texel a block of 32
    // x 32.
    const Box box{288, 208, 352, 272};
    // Neither nearly black nor nearly white. The red clear colour counts as mixed too, so this is
    // only meaningful inside the box.
    auto mixed = [](std::uint32_t c) { return !near(c, 0, 8) && !near(c, 0xFFFFFF, 8); };
    const std::pair<const char*, bool> cases[] = {{"", true}, {", 2, 1, 0", false}, {", 2, 1, 1", true},
                                                  {", 2, 1, 7", true}};
    for (const auto& [arguments, linear] : cases) {
        SCOPED_TRACE(arguments);
        // The arguments are spliced in straight after the texture name, which is why each
        // non-empty string begins with a comma and the empty one leaves the defaults in force.
        show.script(std::string("setclearcolor(255, 0, 0, 255) setendtime(5) loadtexture(\"check.png\") "
                                "l = layer(0, \"check.png\"") + arguments +
                    ") start(0, l) stop(5, l) setimagescale(0, l, 32, 32)\n");
        const RunResult r = show.capture("--no-overlay --at 1");
        // Each pass reuses the folder and the picture's name, so a failed capture has to stop
        // here, before a picture of the previous pass could be read as the new one.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture p = loadPng(show / "out/at-1.000.png");
        ASSERT_TRUE(p.valid());
        if (linear) {
            // A loose lower bound, 1024 of 4096 pixels, so the test does not depend on the exact
            // filter weights.
            EXPECT_GT(p.count(mixed, box), 64 * 64 / 4);
        } else {
            EXPECT_EQ(p.count(mixed, box), 0);
            // Half the box, 2048 pixels, must be black. This catches a layer drawn in a single
            // pure colour, which the zero count above would let pass.
            EXPECT_EQ(p.count(nearTo(0), box), 64 * 64 / 2);
        }
    }
}

}  // namespace
}  // namespace player
