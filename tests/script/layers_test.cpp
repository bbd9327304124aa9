// Layer intervals, windows, clears and drawing, through the script functions.
#include <cmath>

#include "tests/script/script_fixture.h"

namespace {

using Events = std::vector<std::string>;

// Runs short scripts that create layers and set their intervals and clears, then draws at chosen
// times and compares the test effect's log. Each render event reads "render", the time drawn, then
// the start of the interval in use, so "render 9 8" means time 9 in the interval that began at 8.
// Some tests look at the layer's sorted intervals and window directly, and the clear tests read
// the calls recorded by the null device.
class Layers : public ScriptFixture {
protected:
    // The effect calls that drawing at `t` makes.
    Events drawAt(float t) {
        // Preparing the layers logs init events too, so the log is emptied to leave just what this
        // draw adds.
        testEffectLog().clear();
        renderAllLayers(show_, t);
        return testEffectLog().events;
    }
};

TEST_F(Layers, IntervalBoundsAreInclusive) {
    ASSERT_TRUE(run("l = layer(7)\nstart(0, l)\nstop(10, l)\n").ok);
    EXPECT_EQ(drawAt(0), Events{"render 0 0"});
    EXPECT_EQ(drawAt(10), Events{"render 10 0"});
    EXPECT_EQ(drawAt(10.001f), Events{});
    EXPECT_EQ(drawAt(-0.001f), Events{});
}

// Both scripts give the intervals 0 to 5 and 8 to 12. The window spans 0 to 12, yet time 6 lies
// inside it and in neither interval.
TEST_F(Layers, GapsBetweenIntervalsDrawNothingWhateverTheOrderGiven) {
    for (const char* script : {"l = layer(7)\nstart(0, l)\nstop(5, l)\nstart(8, l)\nstop(12, l)\n",
                               "l = layer(7)\nstart(8, l)\nstop(12, l)\nstart(0, l)\nstop(5, l)\n"}) {
        ASSERT_TRUE(run(script).ok);
        EXPECT_EQ(findLayer(show_, 0)->windowStart(), 0.0f) << script;
        EXPECT_EQ(findLayer(show_, 0)->windowEnd(), 12.0f) << script;
        EXPECT_EQ(drawAt(6), Events{}) << script;
        EXPECT_EQ(drawAt(9), Events{"render 9 8"}) << script;
        EXPECT_EQ(drawAt(2), Events{"render 2 0"}) << script;
    }
}

// Sorted by start, the last interval is 5 to 10, so the window closes at 10. Time 15 draws nothing
// although the first interval runs to 20.
TEST_F(Layers, TheWindowEndsWithTheLastIntervalAfterSorting) {
    ASSERT_TRUE(run("l = layer(7)\nstart(0, l)\nstop(20, l)\nstart(5, l)\nstop(10, l)\n").ok);
    EXPECT_EQ(findLayer(show_, 0)->windowEnd(), 10.0f);
    EXPECT_EQ(drawAt(15), Events{});
    EXPECT_EQ(drawAt(7), Events{"render 7 0"});  // the first interval holding 7 wins
}

TEST_F(Layers, OverlappingEqualStartsKeepTheirOrder) {
    ASSERT_TRUE(run("l = layer(7)\nstart(3, l)\nstop(4, l)\nstart(3, l)\nstop(9, l)\n").ok);
    EXPECT_EQ(drawAt(3.5f), Events{"render 3.5 3"});
    // Both intervals start at 3 and log the same event, so the end time is what tells which one
    // stayed first.
    EXPECT_EQ(findLayer(show_, 0)->intervals()[0].end, 4.0f);
}

// 0/0 gives NaN, which compares false with everything and would break a sort that used a plain
// less-than. The real interval must come out first, and a NaN draw time must match no interval.
TEST_F(Layers, NonNumberTimesNeitherCrashNorDraw) {
    ASSERT_TRUE(run("l = layer(7)\nstart(0/0, l)\nstart(1, l)\nstop(2, l)\nstart(0/0, l)\n"
                    "stop(0/0, l)\n").ok);
    EXPECT_EQ(findLayer(show_, 0)->intervals()[0].start, 1.0f);
    EXPECT_EQ(drawAt(1.5f), Events{"render 1.5 1"});
    EXPECT_EQ(drawAt(NAN), Events{});
}

TEST_F(Layers, AnIntervalWithoutStopLastsToTheEnd) {
    ASSERT_TRUE(run("l = layer(7)\nstart(2, l)\n").ok);
    EXPECT_EQ(drawAt(1e9f), Events{"render 1e+09 2"});
}

// stop and clear act on an interval that already exists; called before the first start they leave
// nothing behind for it to pick up.
TEST_F(Layers, StopAndClearWithoutAnIntervalDoNothing) {
    ASSERT_TRUE(run("l = layer(7)\nstop(5, l)\nclear(l, 1, 1)\nstart(1, l)\nstop(3, l)\n").ok);
    ASSERT_EQ(findLayer(show_, 0)->intervals().size(), 1u);
    EXPECT_FALSE(findLayer(show_, 0)->intervals()[0].clear);
    EXPECT_EQ(findLayer(show_, 0)->intervals()[0].end, 3.0f);
}

TEST_F(Layers, ALayerWithoutIntervalsIsPreparedButNeverDrawn) {
    ASSERT_TRUE(run("layer(7)\n").ok);
    EXPECT_EQ(testEffectLog().events, (Events{"init0", "init1"}));
    EXPECT_EQ(drawAt(0), Events{});
}

TEST_F(Layers, LayersDrawInCreationOrder) {
    ASSERT_TRUE(run("a = layer(7)\nb = layer(7)\nstart(0, b)\nstart(1, a)\n").ok);
    // Layer a starts at 1 and b at 0, so the start times in the events show a drawn first, even
    // though b was started first.
    EXPECT_EQ(drawAt(2), (Events{"render 2 1", "render 2 0"}));
}

TEST_F(Layers, ClearsComeBeforeTheEffectWithTheClearColour) {
    struct Case {
        const char* clear;
        // The expected Clear flags: 1 for the target, 2 for the depth buffer, 3 for both. 0 still
        // means that Clear is called.
        int flags;  // -1: no Clear call at all
    };
    const Case cases[] = {
        {"clear(l, 1, 0)", 1}, {"clear(l, 0, 1)", 2}, {"clear(l, 1, 1)", 3},
        {"clear(l, 0, 0)", 0},    // asked for, with nothing to clear
        {"clear(l, 2, 0.5)", 0},  // flags are true only at exactly 1
        {"", -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run(std::string("setclearcolor(10, 20, 30, 40)\nl = layer(7)\nstart(0, l)\n") +
                        c.clear + "\n").ok);
        // The calls made while the script ran are dropped, so an index of 0 below means the first
        // call of this draw.
        device_.control().clearCalls();
        testEffectLog().clear();
        renderAllLayers(show_, 1);
        EXPECT_EQ(testEffectLog().events, Events{"render 1 0"}) << c.clear;
        const int clear = device_.control().findCall("Clear");
        if (c.flags < 0) {
            EXPECT_EQ(clear, -1) << c.clear;
            continue;
        }
        ASSERT_EQ(clear, 0) << c.clear;  // the only call, made before the effect drew
        const NullCall& call = device_.control().calls()[0];
        // Recorded as count, flags, colour, z, stencil.
        EXPECT_EQ(call.arg(0), 0u);
        EXPECT_EQ(call.arg(1), static_cast<DWORD>(c.flags)) << c.clear;
        // The script gives red, green, blue, alpha and the colour is packed as ARGB: 40 is 0x28,
        // 10 is 0x0A, 20 is 0x14 and 30 is 0x1E.
        EXPECT_EQ(call.arg(2), 0x280A141Eu);
        EXPECT_EQ(call.argFloat(3), 1.0f);
        EXPECT_EQ(call.arg(4), 0u);
    }
}

TEST_F(Layers, ClearTargetUsesTheCurrentColour) {
    show_.clearColour = 0x11223344u;
    device_.control().clearCalls();
    EXPECT_EQ(clearTarget(show_, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 1.0f, 0), S_OK);
    ASSERT_EQ(device_.control().calls().size(), 1u);
    EXPECT_EQ(device_.control().calls()[0].arg(2), 0x11223344u);
    // With a default Show, clearTarget reports E_FAIL.
    Show detached;
    EXPECT_EQ(clearTarget(detached, 0, nullptr, D3DCLEAR_TARGET, 1.0f, 0), E_FAIL);
}

// Only the layer index is cut to a whole number: 0.99 gives layer 0 and 1.9 gives layer 1, while
// the time 2.5 is kept.
TEST_F(Layers, FractionalLayerIndicesTruncate) {
    ASSERT_TRUE(run("layer(7)\nlayer(7)\nstart(2.5, 0.99)\nstart(1, 1.9)\n").ok);
    ASSERT_EQ(findLayer(show_, 0)->intervals().size(), 1u);
    EXPECT_EQ(findLayer(show_, 0)->intervals()[0].start, 2.5f);
    EXPECT_EQ(findLayer(show_, 1)->intervals()[0].start, 1.0f);
}

TEST_F(Layers, DestroyingShutsEveryEffectDownInIndexOrder) {
    ASSERT_TRUE(run("layer(7, 'a')\nlayer(7, 'b')\n").ok);
    testEffectLog().clear();
    destroyAllLayers(show_);
    EXPECT_EQ(layerCount(show_), 0u);
    // Each effect is shut down and deleted before the next one is touched.
    EXPECT_EQ(testEffectLog().events, (Events{"shutdown 1", "delete", "shutdown 1", "delete"}));
}

TEST_F(Layers, LayerAtChecksTheRange) {
    ASSERT_TRUE(run("layer(7)\n").ok);
    EXPECT_NE(findLayer(show_, 0), nullptr);
    // With one layer, index 1 is the first past the end.
    for (std::int32_t bad : {-1, 1, INT32_MIN, INT32_MAX}) EXPECT_EQ(findLayer(show_, bad), nullptr);
    EXPECT_NE(findLayer(show_, 0)->effectOfKind(TEST_KIND), nullptr);
    EXPECT_EQ(findLayer(show_, 0)->effectOfKind(EFFECT_IMAGE), nullptr);
}

}  // namespace
