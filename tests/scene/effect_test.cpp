// The scene effect and its module as scripts use them: loady3d's messages in both modes,
// the layer arguments and their messages, the scene time, and the fog keys and packing.
#include <bit>
#include <cmath>
#include <limits>

#include "effects/scene/scene_effect.h"
#include "effects/scene/scene_load.h"
#include "scene/scene_list.h"
#include "scene/y3d_writer.h"
#include "tests/script/script_fixture.h"

namespace {

// Builds the smallest scene the tests need: a root group with one camera named cam, whose parent
// and target ids of -1 mean none. With the range it is 118 bytes, a length the damage message
// below repeats. Without the range the bytes differ, so writing it under the same name counts as a
// changed file.
std::string sceneBytes(bool withRange = true) {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    if (withRange) w.animationRange(0, 100, 160);
    w.beginCamera({});
    w.nodeHeader("cam", 1, -1, -1);
    w.end();
    w.end();
    const auto& b = w.bytes();
    return std::string(b.begin(), b.end());
}

class SceneEffects : public ScriptFixture {
protected:
    void TearDown() override {
        ScriptFixture::TearDown();
    }
    // Gives the scene effect of a layer by id, counted from 0 in the order the script made them,
    // or null if there is no such layer or it holds no scene effect. The cast relies on
    // EFFECT_SCENE being the kind of SceneEffect alone.
    SceneEffect* effect(int layer) {
        Layer* l = findLayer(show_, layer);
        return l ? static_cast<SceneEffect*>(l->effectOfKind(EFFECT_SCENE)) : nullptr;
    }
};

TEST_F(SceneEffects, LoadMessagesInBothModes) {
    writeData("room.y3d", sceneBytes());
    std::string damaged = sceneBytes();
    // Cutting three bytes leaves a root chunk that states 118 bytes in a file of 115, the two
    // numbers in the expected message.
    damaged.resize(damaged.size() - 3);
    writeData("broken.y3d", damaged);
    ScriptRun r = run("loady3d('room.y3d')\nloady3d('none.y3d')\nloady3d('broken.y3d')\n"
                      "loady3d('room.y3d')\nprint('on')\n");
    // A file that is absent or damaged only prints its message; the script goes on, which the
    // final print proves.
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.out,
              "Couldn't open scene data/none.y3d, does file exist?\n"
              "Scene broken.y3d is damaged: chunk 0x1000 at offset 0 has length 118, past the "
              "end of its parent at 115\n"
              "on\n");
    // The second load of the unchanged room keeps the first; a changed file takes the first
    // one's place, unless a layer of the run shows it (then the next run replaces it).
    ASSERT_EQ(show_.scenes.scenes().size(), 2u);
    const Y3dScene* first = show_.scenes.scenes()[0].get();
    EXPECT_EQ(show_.scenes.findByName("room.y3d"), first);
    EXPECT_EQ(show_.scenes.scenes()[1]->cameras.size(), 1u);  // what was sound is loaded
    // The layer made in this run shows the first scene, so the changed file written next cannot
    // take its place yet.
    ASSERT_TRUE(run("loady3d('room.y3d') l = layer(2, 'room.y3d', 'cam')\n").ok);
    writeData("room.y3d", sceneBytes(false));
    // The load reports success even though the scene in use is kept, as the next lookup shows.
    EXPECT_TRUE(loadScene("room.y3d", show_));
    EXPECT_EQ(show_.scenes.findByName("room.y3d"), first);
    r = run("loady3d('room.y3d')\n");
    ASSERT_TRUE(r.ok) << r.err;
    // The count stays at two because the new scene takes over index 0 rather than being appended;
    // its lack of an animation range shows that the new bytes were read.
    ASSERT_EQ(show_.scenes.scenes().size(), 2u);
    EXPECT_NE(show_.scenes.scenes()[0].get(), first);
    EXPECT_FALSE(show_.scenes.findByName("room.y3d")->hasAnimationRange);

    openData(true);  // no data.rar here
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadScene("room.y3d", show_));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to unpack room.y3d\n");
    // A load that fails leaves the list of scenes as it was.
    EXPECT_EQ(show_.scenes.scenes().size(), 2u);

    openData(false);
    // Wrong arguments stop the script with an error, unlike a file that cannot be opened: none, a
    // table, nil and one too many all get the same text.
    for (const char* call : {"loady3d()", "loady3d({})", "loady3d(nil)", "loady3d('a', 'b')"}) {
        r = run(std::string(call) + "\n");
        EXPECT_FALSE(r.ok) << call;
        EXPECT_EQ(r.err, "error: Bad params for loady3d\n") << call;
    }
}

TEST_F(SceneEffects, LayerArgumentsAndTheirMessages) {
    writeData("room.y3d", sceneBytes());
    // One layer call as script text, whether the run should succeed, and what it should print. The
    // explanation is expected in the printed output even where the run fails.
    struct Case {
        const char* layer;
        bool ok;
        const char* out;
    } cases[] = {
        {"layer(2, 'room.y3d', 'cam')", true, ""},
        {"layer(2, 'room.y3d', 'cam', 10, 5, 2, 500, 'ignored', 9)", true, ""},
        {"layer(2, 'room.y3d', 'cam', 10, 5, 'x', {})", true, ""},
        {"layer(2, 'Room.y3d', 'cam')", false, "There is no y3d scene named Room.y3d loaded\n"},
        {"layer(2, 'room.y3d', 'Cam')", false, "There is no camera named Cam\n"},
        {"layer(2, 'room.y3d')", false, "You must define camera for y3d scene effect\n"},
    };
    for (const Case& c : cases) {
        // Layers left by the previous case would otherwise still show the scene and shift the ids.
        destroyAllLayers(show_);
        ScriptRun r = run(std::string("loady3d('room.y3d')\nl = ") + c.layer + "\n");
        EXPECT_EQ(r.ok, c.ok) << c.layer << r.err;
        EXPECT_EQ(r.out, c.out) << c.layer;
    }
    destroyAllLayers(show_);
    ASSERT_TRUE(run("loady3d('room.y3d')\na = layer(2, 'room.y3d', 'cam')\n"
                    "b = layer(2, 'room.y3d', 'cam', 10, 5, 'x', 500, 7)\n").ok);
    // Arguments left out take their defaults: 30 frames a second, offset 0, near plane 1 and far
    // plane 10000. A near plane that is given but is not a number becomes 0 instead, as layer b
    // shows.
    const SceneEffect* a = effect(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed(), 30.0f);
    EXPECT_EQ(a->frameOffset(), 0.0f);
    EXPECT_EQ(a->nearPlane(), 1.0f);
    EXPECT_EQ(a->farPlane(), 10000.0f);
    EXPECT_EQ(a->camera(), a->scene()->cameras[0]);
    const SceneEffect* b = effect(1);
    EXPECT_EQ(b->speed(), 10.0f);
    EXPECT_EQ(b->frameOffset(), 5.0f);
    EXPECT_EQ(b->nearPlane(), 0.0f);  // not a number
    EXPECT_EQ(b->farPlane(), 500.0f);
}

TEST_F(SceneEffects, SceneTimeInTicks) {
    writeData("room.y3d", sceneBytes());
    writeData("still.y3d", sceneBytes(false));
    ASSERT_TRUE(run("loady3d('room.y3d')\nloady3d('still.y3d')\n"
                    "a = layer(2, 'room.y3d', 'cam')\nb = layer(2, 'room.y3d', 'cam', 30, -10)\n"
                    "c = layer(2, 'still.y3d', 'cam')\n").ok);
    // Time and start are in seconds, and the expected value is ((time - start) * speed + offset),
    // wrapped at the range's 100 frames, times 160 ticks. For the first row that is 2.5 * 30 = 75
    // frames, or 12000 ticks.
    struct Case {
        int layer;
        float time, start, ticks;
    } cases[] = {
        {0, 3.5f, 1.0f, 12000},  // 75 frames of 160 ticks
        {0, 5.0f, 1.0f, 3200},   // 120 frames wrap after 100
        {0, 1.0f, 1.0f, 0},
        {1, 1.0f, 1.0f, -1600},  // the remainder keeps the dividend's sign
        {1, 0.0f, 4.0f, -4800},  // -130 frames: -30 after the wrap
        {2, 3.5f, 1.0f, 0},      // no animation range: the first frame
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(effect(c.layer)->sceneTicks(c.time, c.start), c.ticks)
            << c.layer << " at " << c.time;
}

TEST_F(SceneEffects, FogPacking) {
    // Each channel is limited to 0..1, scaled to 255 and rounded, then packed as alpha, red,
    // green, blue. So 0.5 gives 127.5 and 0x80, 0.25 gives 63.75 and 0x40, 0.002 gives 0.51 and 1,
    // while 0.001 gives 0.255 and 0. A NaN becomes 0.
    struct Case {
        TrackColour colour;
        std::uint32_t want;
    } cases[] = {
        {{1.2f, -0.3f, 0.5f, 1.0f}, 0xFFFF0080u},
        {{0.0f, 1.0f, 0.999f, 0.25f}, 0x4000FFFFu},
        {{std::numeric_limits<float>::quiet_NaN(), 0.002f, 0.001f, 0}, 0x00000100u},
    };
    for (const Case& c : cases) EXPECT_EQ(packFogColour(c.colour), c.want) << std::hex << c.want;
}

TEST_F(SceneEffects, FogKeysSwitchFogOnFromTheirShowTime) {
    writeData("room.y3d", sceneBytes());
    ScriptRun r = run("loady3d('room.y3d')\ns = layer(2, 'room.y3d', 'cam')\nt = layer(7)\n"
                      "setfogdensity(5, s, 0.5)\nsetfogstart(2, s, 10)\nsetfogend(2, s, 20)\n"
                      "setfogcolor(0, s, 0.5, 1.2, -1, 1)\n"
                      "setfogdensity(1, t, 1)\nsetfogcolor(1, t)\n");  // another kind: ignored
    ASSERT_TRUE(r.ok) << r.err;
    // The key counts are read after preparation: each track then holds one key more than the
    // script set.
    prepareAllLayers(show_);
    SceneEffect* e = effect(0);
    EXPECT_EQ(e->fogDensity().keyCount(), 2u);
    EXPECT_EQ(e->fogColour().keyCount(), 2u);
    auto& c = device_.control();
    // Start and end run from 1 and 100 at time 0 to the script's 10 and 20 at time 2, so 0.01 s is
    // 0.005 of the way. At time 3 the last keys hold.
    struct Case {
        float time;
        bool fog;
        float start, end;
    } cases[] = {{0, false, 0, 0}, {0.01f, true, 1.0f + 9 * 0.005f, 100 - 80 * 0.005f}, {3, true, 10, 20}};
    for (const Case& k : cases) {
        ASSERT_EQ(device_.device()->BeginScene(), S_OK);
        // Clearing after BeginScene leaves only the calls that render itself makes.
        c.clearCalls();
        e->render(show_, k.time, 0);
        device_.device()->EndScene();
        const int enable = c.findCall("SetRenderState");
        // Fog is off again once render returns, so the final state cannot tell the cases apart;
        // only the recorded calls show whether it was on meanwhile.
        bool fogSet = false;
        for (const NullCall& call : c.calls())
            if (call.is("SetRenderState") && call.arg(0) == D3DRS_FOGENABLE && call.arg(1) == TRUE) fogSet = true;
        EXPECT_GE(enable, 0);
        EXPECT_EQ(fogSet, k.fog) << k.time;
        if (k.fog) {
            bool startSeen = false;
            for (const NullCall& call : c.calls()) {
                if (!call.is("SetRenderState")) continue;
                if (call.arg(0) == D3DRS_FOGSTART) {
                    // Direct3D takes float render states as their raw bits in a DWORD, hence the
                    // cast back.
                    EXPECT_NEAR(std::bit_cast<float>(call.arg(1)), k.start, 1e-4f) << k.time;
                    startSeen = true;
                }
                if (call.arg(0) == D3DRS_FOGEND) {
                    EXPECT_NEAR(std::bit_cast<float>(call.arg(1)), k.end, 1e-3f) << k.time;
                }
                if (call.arg(0) == D3DRS_FOGCOLOR) {
                    // The script's colour 0.5, 1.2, -1, 1 is limited and packed: alpha FF, red 80,
                    // green FF, blue 00.
                    EXPECT_EQ(call.arg(1), 0xFF80FF00u) << k.time;
                }
                // Density keys are stored but never sent to the device; start and end shape the
                // fog.
                EXPECT_NE(call.arg(0), static_cast<DWORD>(D3DRS_FOGDENSITY));
            }
            // Without this check the loop would also pass if render never set a fog start.
            EXPECT_TRUE(startSeen);
        }
        EXPECT_EQ(c.renderState(D3DRS_FOGENABLE), 0u);  // always off after the scene
        EXPECT_EQ(c.renderState(D3DRS_RANGEFOGENABLE), 0u);
    }
    // Only layers 0 and 1 exist here, so id 5 is refused, whereas a layer of another kind was
    // quietly ignored above.
    r = run("setfogdensity(1, 5, 1)\n");
    EXPECT_EQ(r.err, "error: Invalid layer id for some effect method (out of range)\n");
}

}  // namespace
