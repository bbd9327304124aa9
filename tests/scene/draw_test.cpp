// Drawing on the null device: the two passes, material states in their order, two-sided
// materials drawn twice, groups without material, the frame order of drawScene, and frames
// of a running scene that allocate nothing.
#include <bit>
#include <string>
#include <vector>

#include "scene/scene_draw.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/alloc_counter.h"
#include "tests/d3d/null_report.h"

namespace {

using Draw = SceneFixture;

// Names of the recorded calls from `from` on, with the render states spelled as
// "RS<state>=<value>" and stage states as "TSS<stage>.<type>=<value>".
std::vector<std::string> callTrace(NullDeviceControl& c, std::size_t from = 0) {
    // Only render and stage states carry their arguments. Other calls appear by name alone, so two
    // SetTransform entries look the same and a test has to tell them apart by position.
    std::vector<std::string> out;
    const auto& calls = c.calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        const NullCall& call = calls[i];
        if (call.is("SetRenderState"))
            out.push_back("RS" + std::to_string(call.arg(0)) + "=" + std::to_string(call.arg(1)));
        else if (call.is("SetTextureStageState"))
            out.push_back("TSS" + std::to_string(call.arg(0)) + "." + std::to_string(call.arg(1)) +
                          "=" + std::to_string(call.arg(2)));
        else
            out.push_back(call.name);
    }
    return out;
}

// The spelling must stay the same as the one callTrace builds, because the tests compare the two
// as plain strings.
std::string rs(DWORD state, DWORD value) {
    return "RS" + std::to_string(state) + "=" + std::to_string(value);
}

// One square per material (in this order), facing a camera at z = -10.
Y3dScene* squares(SceneFixture& f, const std::vector<Y3dMaterialDesc>& materials,
                  const std::vector<int>& meshMaterials) {
    // Each entry of meshMaterials is an index into materials, or -1 for a mesh without one. Mesh
    // ids start at 0, so fewer than 100 meshes keep clear of the ids of the target and the camera.
    return f.build([&](Y3dWriter& w) {
        for (const Y3dMaterialDesc& m : materials) {
            w.beginMaterial(m);
            w.end();
        }
        w.beginDummy();
        w.nodeHeader("origin", 100, -1, -1);
        w.end();
        w.beginCamera({0, 1.2f, 10, {0, 0}});
        w.nodeHeader("cam", 101, -1, 100);
        w.positionKeys({{0, 0, 0, -10}});
        w.end();
        for (std::size_t i = 0; i < meshMaterials.size(); ++i) {
            w.beginMesh();
            w.nodeHeader("square " + std::to_string(i), static_cast<int>(i), -1, -1);
            w.vertexList(squareVertices(1));
            w.faceList(meshMaterials[i], squareTriangles());
            // A node without scale keys gets a scale of zero and collapses to a point, so the unit
            // key is needed for the square to have any size.
            w.scaleKeys({{0, 1, 1, 1}});
            w.end();
        }
    });
}

TEST_F(Draw, MaterialStatesInOrder) {
    // The material asks for everything at once: 0.5 comes out as Power 50, 0.25 as a diffuse alpha
    // of 1 - 0.25 = 0.75, and flag 1 selects the additive ONE/ONE factors.
    Y3dMaterialDesc m{"all", {1, 1, 1}, {}, {}, {}, 0.5f, 0.25f, 1};
    Y3dScene* s = squares(*this, {m}, {});
    Material& mat = *s->materials[0];
    // The flag is set by hand with no map in use, so the alpha states are written while both
    // stages still get their settings for a missing texture.
    mat.hasAlphaTexture = true;
    control().clearCalls();
    mat.apply(s, device());
    // The states come in layers: the opaque defaults, then those for an alpha texture, for
    // transparency and for additive blending. Later writes replace earlier ones, so the order
    // decides the result: ONE/ONE stays in force and depth writes stay off.
    const std::vector<std::string> want = {
        "SetMaterial",
        rs(D3DRS_ZWRITEENABLE, 1), rs(D3DRS_ALPHABLENDENABLE, 0), rs(D3DRS_ALPHATESTENABLE, 0),
        rs(D3DRS_ALPHATESTENABLE, 1), rs(D3DRS_ALPHABLENDENABLE, 1),
        rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
        rs(D3DRS_ZWRITEENABLE, 0), rs(D3DRS_ALPHABLENDENABLE, 1),
        rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
        rs(D3DRS_SRCBLEND, D3DBLEND_ONE), rs(D3DRS_DESTBLEND, D3DBLEND_ONE),
        rs(D3DRS_ALPHABLENDENABLE, 1),
        "SetTexture", "TSS0.1=" + std::to_string(D3DTOP_SELECTARG2),  // the lit colour alone
        "SetTexture", "TSS1.1=1",  // no reflection map: stage 1 disabled
    };
    EXPECT_EQ(callTrace(control()), want);
    const D3DMATERIAL8 set = control().material();
    EXPECT_FLOAT_EQ(set.Power, 50.0f);
    EXPECT_FLOAT_EQ(set.Diffuse.a, 0.75f);

    // Inverse-colour blending and the maps' stage operations.
    mat.flags = MATERIAL_INVERSE_COLOUR;
    // The material is still a quarter transparent, but the inverse-colour factors must be the ones
    // left on the device.
    mat.hasAlphaTexture = false;
    // Marking the maps as used is enough to choose the stage operations; no texture has to be
    // loaded for that.
    mat.maps[MAP_COLOUR].used = true;
    mat.maps[MAP_REFLECTION].used = true;
    mat.apply(s, device());
    EXPECT_EQ(control().renderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(control().renderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVDESTCOLOR));
    EXPECT_EQ(control().stageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(control().stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
}

// Draw calls of one frame with the state each met: (mesh's world x, cull mode, blending).
struct DrawSeen {
    float worldX;
    DWORD cull, blend, zwrite;
    // The floats are compared exactly. This works because i * 0.1f for i from 0 to 3 rounds to the
    // same floats as the literals 0.0f, 0.1f, 0.2f and 0.3f.
    bool operator==(const DrawSeen&) const = default;
};

// Replays the recorded calls and keeps the last value of each state, so every draw is paired with
// what was in force when it was issued. A state not set since the last clearCalls reads as 0,
// which is no valid cull mode and so cannot pass for an expected one.
std::vector<DrawSeen> drawsOf(NullDeviceControl& c) {
    std::vector<DrawSeen> out;
    DWORD cull = 0, blend = 0, zwrite = 0;
    float worldX = 0;
    for (const NullCall& call : c.calls()) {
        if (call.is("SetRenderState") && call.arg(0) == D3DRS_CULLMODE) cull = call.arg(1);
        if (call.is("SetRenderState") && call.arg(0) == D3DRS_ALPHABLENDENABLE) blend = call.arg(1);
        if (call.is("SetRenderState") && call.arg(0) == D3DRS_ZWRITEENABLE) zwrite = call.arg(1);
        if (call.is("SetTransform") && call.arg(0) == D3DTS_WORLD) worldX = c.callMatrix(call)->m[3][0];
        if (call.is("DrawIndexedPrimitive")) out.push_back({worldX, cull, blend, zwrite});
    }
    return out;
}

TEST_F(Draw, OpaqueFirstThenTransparentTwoSidedTwice) {
    // Meshes at x = 0, 1, 2, 3 (by their world matrices): glass, none, two-sided, opaque.
    Y3dMaterialDesc glass{"glass", {1, 1, 1}, {}, {}, {}, 0, 0.5f, 0};
    Y3dMaterialDesc twoSided{"leaf", {1, 1, 1}, {}, {}, {}, 0, 0, MATERIAL_TWO_SIDED};
    Y3dMaterialDesc opaque{"stone"};
    Y3dScene* s = squares(*this, {glass, twoSided, opaque}, {0, -1, 1, 2});
    // The keys go in before animate, which turns them into the world matrices. The resulting x is
    // what identifies each mesh in the list of draws.
    for (int i = 0; i < 4; ++i) s->meshes[i]->positionTrack.addKey({0, float(i) * 0.1f, 0, 0});
    s->root.animate(s, 0);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    // Clearing after BeginScene leaves only the calls of drawScene and EndScene in the record.
    control().clearCalls();
    drawScene(s, s->cameras[0], 1, 100, device(), 0);
    device()->EndScene();
    // Within a pass the meshes keep their order in the scene. The two-sided mesh belongs to the
    // second pass although it is not blended, so it comes after the glass and has to get its depth
    // writes back.
    const std::vector<DrawSeen> want = {
        {0.1f, D3DCULL_CCW, FALSE, TRUE},  // pass 0: the group without material ...
        {0.3f, D3DCULL_CCW, FALSE, TRUE},  // ... and the opaque one
        {0.0f, D3DCULL_CCW, TRUE, FALSE},  // pass 1: glass, blended without depth writes
        {0.2f, D3DCULL_CCW, FALSE, TRUE},  // two-sided: opaque states, counter-clockwise ...
        {0.2f, D3DCULL_CW, FALSE, TRUE},   // ... and clockwise
    };
    EXPECT_EQ(drawsOf(control()), want);
    // The clockwise draw came last, so this shows that the cull mode is put back; otherwise later
    // one-sided meshes would lose their front faces.
    EXPECT_EQ(control().renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_FALSE(reportsOf(device()).hasViolation(NullRule::DrawOutOfBounds)) << reportsOf(device()).describeViolations();

    // The group without material draws with the default material and no textures, keeping
    // the blend state the group before it left.
    const int i = control().findCall("DrawIndexedPrimitive");
    ASSERT_GE(i, 0);
    // The last SetMaterial ahead of the first draw is the one that draw used, and the first draw
    // is the mesh without material.
    int material = -1;
    for (int k = 0; k < i; ++k)
        if (control().calls()[k].is("SetMaterial")) material = k;
    ASSERT_GE(material, 0);
    const D3DMATERIAL8* m = control().callMaterial(control().calls()[material]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Diffuse.r, 1.0f);
    EXPECT_EQ(m->Ambient.r, 0.0f);
    EXPECT_EQ(m->Specular.g, 1.0f);
    EXPECT_EQ(m->Power, 0.0f);
}

TEST_F(Draw, SceneFrameOrder) {
    Y3dScene* s = build([](Y3dWriter& w) {
        w.beginCamera({0, 1.2f, 10, {0, 0}});
        w.nodeHeader("cam", 1, -1, -1);
        w.positionKeys({{0, 0, 10, 0}});  // looking down at the origin along local -y
        w.scaleKeys({{0, 1, 1, 1}});
        w.end();
        w.beginLight({});
        w.nodeHeader("lamp", 2, -1, -1);
        w.end();
        w.beginMesh();
        w.vertexList(squareVertices(1));
        w.faceList(-1, squareTriangles());
        w.scaleKeys({{0, 1, 1, 1}});
        w.end();
    });
    s->root.animate(s, 0);
    // Read before the frame, because drawScene switches stage 1 to reflection vectors and has to
    // restore this very value at the end.
    const DWORD coordinates = control().stageState(1, D3DTSS_TEXCOORDINDEX);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    control().clearCalls();
    const SceneFog fog{5.0f, 50.0f, 0x80112233u};
    drawScene(s, s->cameras[0], 1, 100, device(), 0, &fog);
    device()->EndScene();
    const std::vector<std::string> trace = callTrace(control());
    // Gives the index of the first match at or after the start, or -1. A start of -1 turns into
    // the largest size_t, so the search then finds nothing and also gives -1.
    auto at = [&](const std::string& what, std::size_t from = 0) {
        for (std::size_t i = from; i < trace.size(); ++i)
            if (trace[i] == what) return static_cast<long>(i);
        return -1L;
    };
    // Render states are DWORDs, so the fog distances travel as the bits of the float: 5.0f is
    // 0x40A00000, not the integer 5.
    const std::vector<std::string> fogStates = {
        rs(D3DRS_RANGEFOGENABLE, 1), rs(D3DRS_FOGENABLE, 1),
        rs(D3DRS_FOGSTART, std::bit_cast<DWORD>(5.0f)), rs(D3DRS_FOGEND, std::bit_cast<DWORD>(50.0f)),
        rs(D3DRS_FOGCOLOR, 0x80112233u), rs(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR)};
    ASSERT_GE(trace.size(), 8u);
    EXPECT_EQ(trace[0], "SetTransform");  // view
    EXPECT_EQ(trace[1], "SetTransform");  // projection
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 2, trace.begin() + 8), fogStates);
    EXPECT_EQ(trace[8], rs(D3DRS_NORMALIZENORMALS, 1));
    const long reflectionOn = at("TSS1." + std::to_string(D3DTSS_TEXCOORDINDEX) + "=" +
                                 std::to_string(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    const long light = at("SetLight");
    const long draw = at("DrawIndexedPrimitive");
    // The search starts at the switch to reflection vectors, so an earlier write of the same value
    // cannot be taken for the restoring one.
    const long reflectionOff = at("TSS1." + std::to_string(D3DTSS_TEXCOORDINDEX) + "=" +
                                  std::to_string(coordinates), reflectionOn);
    EXPECT_GT(reflectionOn, at(rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)));
    EXPECT_GT(light, reflectionOn);
    EXPECT_GT(draw, light);
    EXPECT_GT(reflectionOff, draw);
    EXPECT_EQ(reflectionOff, static_cast<long>(trace.size()) - 2);  // then EndScene
    EXPECT_EQ(control().renderState(D3DRS_AMBIENT), 0u);
    EXPECT_EQ(control().renderState(D3DRS_ALPHAREF), 8u);

    // Without fog nothing of the fog is set.
    ASSERT_EQ(device()->BeginScene(), S_OK);
    control().clearCalls();
    drawScene(s, s->cameras[0], 1, 100, device(), 0);
    device()->EndScene();
    // The six fog states stood at indices 2 to 7; without them the normalising state moves up from
    // index 8 to 2, right after the two transforms.
    EXPECT_EQ(callTrace(control())[2], rs(D3DRS_NORMALIZENORMALS, 1));
}

// Once a scene runs, its frames (animate, lights, culling, morphing, both passes with
// textured, reflective, see-through, additive and two-sided materials, fog) allocate nothing.
TEST_F(Draw, RunningFramesAllocateNothing) {
    if (!alloc_counter::kAvailable) GTEST_SKIP() << "no allocation count under the sanitizer";
    Y3dScene* s = build([](Y3dWriter& w) {
        // One description is reused for all four materials, so a field keeps its value until it is
        // changed: transparency goes back to 0 for the leaf, and the glow replaces the two-sided
        // flag.
        Y3dMaterialDesc m;
        m.name = "textured";
        w.beginMaterial(m);
        w.textureMap(MAP_COLOUR, "colour.png");
        w.textureMap(MAP_REFLECTION, "blue.png");
        w.end();
        m.name = "glass";
        m.transparency = 0.5f;
        w.beginMaterial(m);
        w.end();
        m.name = "leaf";
        m.transparency = 0;
        m.flags = MATERIAL_TWO_SIDED;
        w.beginMaterial(m);
        w.end();
        m.name = "glow";
        m.flags = MATERIAL_ADDITIVE;
        w.beginMaterial(m);
        w.textureMap(MAP_COLOUR, "colour.png");
        w.textureMap(MAP_ALPHA, "grey.png");
        w.end();
        w.beginDummy();
        w.nodeHeader("aim", 100, -1, -1);
        w.positionKeys({{0, 0, 0, 0}, {700, 1, 0, 0}});
        w.end();
        w.beginCamera({0, 1.2f, 10, {0, 0}});
        w.nodeHeader("cam", 101, -1, 100);
        w.positionKeys({{0, 0, 0, -10}, {700, 2, 1, -9}});
        w.fovKeys({{0, 1.2f}, {700, 1.0f}});
        w.rollKeys({{0, 0}, {700, 0.3f}});
        w.end();
        Y3dLightDesc spot;
        spot.type = 1;
        spot.hotspot = 20;
        spot.falloff = 40;
        w.beginLight(spot);
        w.nodeHeader("spot", 102, -1, 100);
        w.positionKeys({{0, 0, 5, -5}});
        w.end();
        w.beginLight({});
        w.nodeHeader("lamp", 103, 100, -1);
        w.end();
        for (int i = 0; i < 4; ++i) {
            w.beginMesh();
            // The last square is a child of the first, so the frames also cover a moving node
            // below another moving node.
            w.nodeHeader("square", i, i == 3 ? 0 : -1, -1);
            w.vertexList(squareVertices(1));
            // Square i uses material i, so each of the four materials is drawn by a mesh of its
            // own.
            w.faceList(i, squareTriangles());
            w.positionKeys({{0, float(i) - 1.5f, 0, 0}, {700, float(i) - 1.5f, 1, 0}});
            w.rotationKeys({{0, 0, 0, 0, 1}, {700, 0, 0.38f, 0, 0.92f}});
            w.scaleKeys({{0, 1, 1, 1}});
            w.end();
        }
        Y3dMorphDesc morph;
        morph.vertexCount = 3;
        // The frames lie at both ends of the run, so each step in between needs newly interpolated
        // vertices: at 350 the second vertex has x = (1 + 3) / 2 = 2.
        morph.frames = {{0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                        {700, {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}}}};
        morph.faces = {{1, 0, 2}};
        morph.materials = {0};
        morph.smoothing = {0};
        w.beginMorph(morph);
        w.end();
    });
    const SceneFog fog{5.0f, 50.0f, 0x80112233u};
    // animate must come first, since culling, lights and drawing use the world matrices it
    // computes. The same time drives the tracks and the morph.
    auto frame = [&](float t) {
        s->root.animate(s, t);
        device()->BeginScene();
        drawScene(s, s->cameras[0], 1, 100, device(), t, &fog);
        device()->EndScene();
    };
    frame(0);  // the first frame may make what the scene keeps
    // Recording is off while counting, because storing each call takes memory of its own and would
    // be counted as the scene's.
    control().setRecording(false);
    alloc_counter::start();
    // The times run from 7 to 700 in steps of 7, so the tracks are followed between their keys and
    // right up to the last one.
    for (int f = 1; f <= 100; ++f) frame(float(f * 7));
    EXPECT_EQ(alloc_counter::stop(), 0);
    // The frames drew something: every mesh is in view.
    control().setRecording(true);
    // The count covers a single frame, at the middle of the tracks.
    control().clearCalls();
    frame(350);
    int draws = 0;
    for (const NullCall& call : control().calls()) draws += call.is("DrawIndexedPrimitive");
    EXPECT_GE(draws, 6);  // five meshes, the two-sided one twice
}

}  // namespace
