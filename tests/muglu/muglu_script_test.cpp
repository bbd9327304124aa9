// The muglu layer's arguments and its seven key functions as scripts call them, bad
// arguments included.
#include <cmath>

#include "platform/d3d/null/null_d3d.h"
#include "tests/muglu/muglu_fixture.h"
#include "tests/d3d/null_report.h"

namespace {

using MugluScriptTest = MugluFixture;

TEST_F(MugluScriptTest, LayerArguments) {
    ASSERT_EQ(run("createcapturetexture('pic', 32, 32)\n"
                  "a = layer(4, 'pic')\n"
                  "b = layer(4, 'pic', 5.9, 6.2, 0.7)\n"
                  "c = layer(4, 'pic', 3, 4, 2)\n"
                  "d = layer(4)\n"
                  "e = layer(4, 'later')\n"
                  "createcapturetexture('later', 32, 32)\n"
                  "f = layer(4, {}, 0/0, 1e300, 0/0)\n"
                  "g = layer(4, 'pic', nil, 'x', -1, 99, 'ignored')\n"),
              0);
    struct Case {
        const char* name;
        int layer;
        int texture;
        DWORD source, dest, filter;
    } cases[] = {
        {"texture name only: defaults", 0, 0, D3DBLEND_ONE, D3DBLEND_ZERO, D3DTEXF_LINEAR},
        {"blends truncated, 0.7 selects point filtering", 1, 0, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, D3DTEXF_POINT},
        {"2 selects linear filtering", 2, 0, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR,
         D3DTEXF_LINEAR},
        {"no texture name", 3, -1, D3DBLEND_ONE, D3DBLEND_ZERO, D3DTEXF_LINEAR},
        {"texture made after the layer call", 4, -1, D3DBLEND_ONE, D3DBLEND_ZERO,
         D3DTEXF_LINEAR},
        // A NaN or huge number truncates to the integer indefinite value and is passed on
        // unchanged; NaN filtering is not 0, so linear.
        {"wrong types, NaN and huge", 5, -1, 0x80000000u, 0x80000000u, D3DTEXF_LINEAR},
        {"nil and a string read as 0, extra arguments ignored", 6, 0, 0, 0, D3DTEXF_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MugluEffect* e = muglu(c.layer);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->texture(), c.texture);
        EXPECT_EQ(e->sourceBlend(), c.source);
        EXPECT_EQ(e->destBlend(), c.dest);
        EXPECT_EQ(e->minFilter(), c.filter);
        EXPECT_EQ(e->mipFilter(), c.filter);
        EXPECT_EQ(e->magFilter(), c.filter);
    }
    // Whatever the arguments, every layer draws without a device complaint except for the
    // blend values the script asked for, which the device takes as they are.
    prepareAllLayers(show_);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    for (int i = 0; i < 7; ++i) findLayer(show_, i)->effect()->render(show_, 1.0f, 0.0f);
    ASSERT_EQ(device_->EndScene(), S_OK);
    for (const NullViolation& v : reportsOf(device_).violations())
        EXPECT_EQ(v.rule, NullRule::InvalidArgument) << reportsOf(device_).describeViolations();
}

TEST_F(MugluScriptTest, KeyFunctionsFeedTheirTracks) {
    ASSERT_EQ(run("m = layer(4)\ni = layer(0)\n"
                  "setmuglucolor(1, m, 10, 20, 30, 40)\n"
                  "setmuglutrackoffset1(2, m, 0.1, 0.2)\n"
                  "setmuglutrackoffset2(3, m, 0.3, 0.4)\n"
                  "setmuglutrackradius1(4, m, 0.5, 0.6)\n"
                  "setmuglutrackradius2(5, m, 0.7, 0.8)\n"
                  "setmugluradius1(6, m, 0.9, 1.0)\n"
                  "setmugluradius2(7.5, 0.99, 1.1, 1.2)\n"
                  // Aimed at an image layer: nothing, and no error.
                  "setmugluradius1(1, i, 5, 5)\nsetmuglucolor(1, i, 1, 1, 1, 1)\n"),
              0);
    MugluEffect* e = muglu(0);
    struct Case {
        const char* name;
        VectorTrack& track;
        VectorKey defaultKey, scriptKey;
    } cases[] = {
        {"trackoffset1", e->trackOffset1(), {0, 0.5f, 0.5f, 0}, {2, 0.1f, 0.2f, 0}},
        {"trackoffset2", e->trackOffset2(), {0, 0.5f, 0.5f, 0}, {3, 0.3f, 0.4f, 0}},
        {"trackradius1", e->trackRadius1(), {0, 0.3f, 0.6f, 0}, {4, 0.5f, 0.6f, 0}},
        {"trackradius2", e->trackRadius2(), {0, 0.6f, 0.3f, 0}, {5, 0.7f, 0.8f, 0}},
        {"radius1", e->radius1(), {0, 0.1f, 0.1f, 0}, {6, 0.9f, 1.0f, 0}},
        {"radius2", e->radius2(), {0, 0.1f, 0.1f, 0}, {7.5f, 1.1f, 1.2f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.track.keyCount(), 2u);
        const VectorKey* k = c.track.keys().data();
        const VectorKey* want[2] = {&c.defaultKey, &c.scriptKey};
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(k[n].time, want[n]->time);
            EXPECT_EQ(k[n].x, want[n]->x);
            EXPECT_EQ(k[n].y, want[n]->y);
            EXPECT_EQ(k[n].z, 0.0f);
        }
    }
    ASSERT_EQ(e->colour().keyCount(), 2u);
    const ColourKey def = e->colour().keys()[0], key = e->colour().keys()[1];
    EXPECT_EQ(def.time, 0.0f);
    EXPECT_EQ(def.red + def.green + def.blue + def.alpha, 4.0f);
    EXPECT_EQ(key.time, 1.0f);
    EXPECT_EQ(key.red, 10.0f);
    EXPECT_EQ(key.green, 20.0f);
    EXPECT_EQ(key.blue, 30.0f);
    EXPECT_EQ(key.alpha, 40.0f);

    // The colour keys are kept, the grid stays white.
    prepareAllLayers(show_);
    std::vector<MugluVertex> grid(MugluGrid::kVertices);
    e->warp(0.0f, 1.0f, grid.data());
    EXPECT_EQ(grid[100].diffuse, 0xFFFFFFFFu);
}

TEST_F(MugluScriptTest, BadKeyArguments) {
    ASSERT_EQ(run("m = layer(4)\n"), 0);
    // Missing values read as 0; NaN and huge values become keys like any other number.
    ASSERT_EQ(run("setmugluradius1(1, m)\nsetmugluradius2(0/0, m, 1e300, -1e300)\n"
                  "setmuglucolor(2, m, 'x', {})\nsetmuglutrackoffset1()\n"),
              0);
    MugluEffect* e = muglu(0);
    const VectorKey r1 = e->radius1().keys()[1];
    EXPECT_EQ(r1.x, 0.0f);
    EXPECT_EQ(r1.y, 0.0f);
    const VectorKey r2 = e->radius2().keys()[1];
    EXPECT_TRUE(std::isnan(r2.time));
    EXPECT_TRUE(std::isinf(r2.x) && r2.x > 0);
    EXPECT_TRUE(std::isinf(r2.y) && r2.y < 0);
    // setmuglutrackoffset1() with no layer argument reads layer 0.
    EXPECT_EQ(e->trackOffset1().keyCount(), 2u);

    // A bad layer index stops the script with the lookup's error, for every function.
    for (const char* f : {"setmuglucolor", "setmuglutrackoffset1", "setmuglutrackoffset2",
                          "setmuglutrackradius1", "setmuglutrackradius2", "setmugluradius1",
                          "setmugluradius2"}) {
        for (const char* index : {"1", "-1", "0/0", "1e300"}) {
            testing::internal::CaptureStderr();
            EXPECT_NE(run(std::string(f) + "(0, " + index + ", 1, 1)\n"), 0) << f;
            EXPECT_NE(testing::internal::GetCapturedStderr().find(
                          "Invalid layer id for some effect method (out of range)"),
                      std::string::npos)
                << f << " " << index;
        }
    }
    // A frame with the non-finite keys: the coordinates may be anything, nothing breaks.
    ASSERT_EQ(run("start(0, m)\n"), 0);
    prepareAllLayers(show_);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    for (float t : {0.0f, 1.0f, 5.0f, 1e30f, INFINITY}) renderAllLayers(show_, t);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_TRUE(reportsOf(device_).violations().empty()) << reportsOf(device_).describeViolations();
}

}  // namespace
