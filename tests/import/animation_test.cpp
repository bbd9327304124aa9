// Sampled animation: a turn of 450 degrees in three keys, its relative rotation keys and
// the player's orientation at three scene times; picking, scaling and re-timing options.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/import/import_helpers.h"
#include "tools/y3d-import/convert/import_internal.h"

namespace importtest {
namespace {

constexpr float kPi = 3.14159265f;

// Node "spin" (the quad) turns about y (or x for the second animation): 0, 150, 300 and 450
// degrees at 0, 1, 2 and 3 seconds.
std::string spinning(bool twoAnimations, const std::string& translation = "[0,0,0]") {
    Gltf g;
    const std::string mesh = quadMesh(g);
    const int times = g.floats({0, 1, 2, 3}, "SCALAR");
    std::vector<float> aboutY, aboutX;
    for (float deg : {0.0f, 150.0f, 300.0f, 450.0f}) {
        const float h = deg * kPi / 360;
        aboutY.insert(aboutY.end(), {0, std::sin(h), 0, std::cos(h)});
        aboutX.insert(aboutX.end(), {std::sin(h), 0, 0, std::cos(h)});
    }
    const int y = g.floats(aboutY, "VEC4"), x = g.floats(aboutX, "VEC4");
    auto animation = [&](const char* name, int output) {
        return std::string("{\"name\":\"") + name + "\",\"samplers\":[{\"input\":" + std::to_string(times) +
               ",\"output\":" + std::to_string(output) + "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}}]}";
    };
    std::string animations = animation("about y", y);
    if (twoAnimations) animations += "," + animation("about x", x);
    // "min" on the input accessor is required by some readers: add it by hand.
    return g.json(mesh + ",\"materials\":[{}],\"nodes\":[{\"name\":\"spin\",\"mesh\":0,\"translation\":" + translation +
                  "}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0,\"animations\":[" + animations + "]");
}

// The key search that sampling walks with against the plain scan from key 1, on random keys
// (equal times among them, some tracks out of order) at rising and at random times.
TEST(ImportAnimation, KeyCursorFindsThePlainScansSegment) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const unsigned n = 2 + random() % 40;
        std::vector<aiVectorKey> keys(n);
        double time = 0;
        for (aiVectorKey& k : keys) k.mTime = time += (random() % 3) * 0.5;
        if (round % 4 == 3) std::swap(keys[random() % n].mTime, keys[random() % n].mTime);
        y3dimport::KeyCursor cursor;
        cursor.ordered = y3dimport::inTimeOrder(keys.data(), n);
        std::vector<double> times;
        for (int i = 0; i < 60; ++i) times.push_back(keys.back().mTime * i / 60.0);
        for (int i = 0; i < 60; ++i) times.push_back(keys.back().mTime * (random() % 1000) / 1000.0);
        for (double t : times) {
            if (!(t > keys[0].mTime && t < keys[n - 1].mTime)) continue;
            unsigned plain = 1;
            while (plain < n - 1 && keys[plain].mTime <= t) ++plain;
            ASSERT_EQ(y3dimport::segmentEnd(keys.data(), n, t, cursor), plain) << "round " << round << " t " << t;
        }
    }
}

// Nodes that share one channel's keys: each keeps its own track (the format has no other
// way), and a note says how much of the file they take before it is written. An animation
// whose keys would pass the player's budget is refused before it is sampled.
TEST(ImportAnimation, SharedChannelsAreNotedAndLongAnimationsRefused) {
    auto scene = [](int nodes, float seconds) {
        Gltf g;
        const std::string mesh = quadMesh(g);
        const int times = g.floats({0, seconds}, "SCALAR"), moves = g.floats({0, 0, 0, 1, 0, 0}, "VEC3");
        std::string list = "{\"name\":\"quad\",\"mesh\":0}", roots = "0", channels;
        for (int i = 1; i <= nodes; ++i) {
            list += ",{\"name\":\"n" + std::to_string(i) + "\"}";
            roots += "," + std::to_string(i);
            channels += std::string(i > 1 ? "," : "") + "{\"sampler\":0,\"target\":{\"node\":" + std::to_string(i) +
                        ",\"path\":\"translation\"}}";
        }
        return g.json(mesh + ",\"materials\":[{}],\"nodes\":[" + list + "],\"scenes\":[{\"nodes\":[" + roots +
                      "]}],\"scene\":0,\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(times) +
                      ",\"output\":" + std::to_string(moves) + "}],\"channels\":[" + channels + "]}]");
    };
    Imported shared = importGltf(scene(3, 1));
    ASSERT_EQ(shared.error, "");
    ASSERT_EQ(shared.report.notes.size(), 1u);
    EXPECT_EQ(shared.report.notes[0].rfind("3 nodes (\"n1\" and others) share one animation channel of 2 keys; the format "
                                           "keeps a track for each node, so their 31 sampled frames take 0.0 MB", 0), 0u)
        << shared.report.notes[0];
    for (const char* name : {"n1", "n2", "n3"}) EXPECT_EQ(shared.node(name)->positionTrack.keyCount(), 31u) << name;
    EXPECT_TRUE(importGltf(scene(1, 1)).report.notes.empty());

    // 100 000 frames of 80 moving nodes: 544 MB of keys in the player.
    const Imported longer = importGltf(scene(80, 3333.3f));
    EXPECT_EQ(longer.error, "the animation's keys (100000 frames of 80 animated nodes) would take the scene past 512 MB, "
                            "what the player reads of one scene (use a lower --fps)");
}

TEST(ImportAnimation, TurnOfMoreThan360DegreesAtThreeTimes) {
    Imported im = importGltf(spinning(false));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    EXPECT_TRUE(im.scene->hasAnimationRange);
    EXPECT_EQ(im.scene->lastFrame, 90);
    EXPECT_EQ(im.scene->ticksPerFrame, 160);
    SceneNode* spin = im.node("spin");
    ASSERT_TRUE(spin);
    ASSERT_EQ(spin->rotationTrack.keyCount(), 91u);
    // At 30 frames a second and 160 ticks a frame one second is 4800 ticks. The mirror turns
    // the source's turn about y the other way: the x axis goes to (cos a, 0, sin a).
    for (const float seconds : {0.5f, 1.75f, 2.9f}) {
        SCOPED_TRACE(seconds);
        im.scene->root.animate(im.scene.get(), seconds * 4800);
        const float a = seconds * 150 * kPi / 180;
        EXPECT_NEAR(spin->world.m[0][0], std::cos(a), 2e-3);
        EXPECT_NEAR(spin->world.m[0][2], std::sin(a), 2e-3);
        EXPECT_NEAR(spin->world.m[1][1], 1, 1e-4);
    }
}

TEST(ImportAnimation, RotationKeysAreRelativeToThePreviousKey) {
    ImportOptions o;
    o.fps = 10;
    o.ticksPerFrame = 100;
    // Read the keys as the file holds them, before the loader accumulates them.
    Assimp::Importer importer;
    const fs::path path = scratch() / "raw.gltf";
    writeText(path.string(), spinning(false));
    std::string error;
    const aiScene* source = readSourceScene(importer, path.string(), error);
    ASSERT_TRUE(source) << error;
    ImportReport report;
    const ImportResult r = convertScene(*source, o, report);
    ASSERT_TRUE(r.ok) << r.error;
    Y3dReader reader;
    std::unique_ptr<Y3dScene> scene = reader.read(r.bytes.data(), r.bytes.size());
    EXPECT_EQ(scene->lastFrame, 30);
    EXPECT_EQ(scene->ticksPerFrame, 100);
    ASSERT_EQ(scene->meshes.size(), 1u);
    const auto& keys = scene->meshes[0]->rotationTrack.keys();
    ASSERT_EQ(keys.size(), 31u);
    // Every frame turns 15 degrees further (mirrored: -15 about y): each key holds that step.
    const float h = -15.0f * kPi / 360;
    for (std::size_t i : {1u, 10u, 17u, 30u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].time, i * 100.0f);
        EXPECT_NEAR(keys[i].y, std::sin(h), 1e-4);
        EXPECT_NEAR(keys[i].w, std::cos(h), 1e-4);
    }
}

TEST(ImportAnimation, OptionsPickAnimationAndScale) {
    ImportOptions o;
    o.animation = 1;
    o.scale = 2;
    Imported im = importGltf(spinning(true, "[1,2,3]"), o);
    ASSERT_EQ(im.error, "");
    SceneNode* spin = im.node("spin");
    ASSERT_TRUE(spin);
    im.scene->root.animate(im.scene.get(), 0.5f * 4800);
    // About x by 75 degrees: y axis to (0, cos, sin) in the source, z mirrored.
    const float a = 75 * kPi / 180;
    EXPECT_NEAR(spin->world.m[1][1], std::cos(a), 2e-3);
    EXPECT_NEAR(spin->world.m[1][2], -std::sin(a), 2e-3);
    EXPECT_NEAR(spin->world.m[3][0], 2, 1e-5);
    EXPECT_NEAR(spin->world.m[3][1], 4, 1e-5);
    EXPECT_NEAR(spin->world.m[3][2], -6, 1e-5);
    auto* quad = dynamic_cast<MeshNode*>(spin);
    for (const MeshVertex& v : quad->vertices) EXPECT_NEAR(std::fabs(v.position.x), 2, 1e-6);
    bool reported = false;
    for (const std::string& line : im.report.dropped)
        reported = reported || line.find("animation 0 \"about y\"") != std::string::npos;
    EXPECT_TRUE(reported);
    o.animation = 2;
    EXPECT_EQ(importGltf(spinning(true), o).error, "there is no animation 2 (the file has 2)");
}


// Two morph targets: target 0 lifts corner 0 by 1 along z, target 1 raises corner 2 by 2;
// weights (0, 0), (1, 0), (0.5, 1) at 0, 1 and 2 seconds.
TEST(ImportAnimation, TwoTargetMorphBakedIntoFrames) {
    Gltf g;
    const int base = g.floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", true);
    const int lift = g.floats({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC3", true);
    const int raise = g.floats({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, "VEC3", true);
    const int index = g.indices({0, 1, 2, 0, 2, 3});
    const int times = g.floats({0, 1, 2}, "SCALAR"), weights = g.floats({0, 0, 1, 0, 0.5f, 1}, "SCALAR");
    Imported im = importGltf(g.json(
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(base) + "},\"indices\":" +
        std::to_string(index) + ",\"material\":0,\"targets\":[{\"POSITION\":" + std::to_string(lift) + "},{\"POSITION\":" +
        std::to_string(raise) + "}]}],\"weights\":[0,0]}],\"materials\":[{}],\"nodes\":[{\"name\":\"flag\",\"mesh\":0}],"
        "\"scenes\":[{\"nodes\":[0]}],\"scene\":0,\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(times) +
        ",\"output\":" + std::to_string(weights) + "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}]}]"));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    auto* flag = dynamic_cast<MeshNode*>(im.node("flag"));
    ASSERT_TRUE(flag && flag->isMorph);
    ASSERT_EQ(flag->frames.size(), 61u);
    ASSERT_EQ(flag->vertices.size(), 4u);
    auto corner = [&](const MorphFrame& f, float x, float y) {
        for (const D3DXVECTOR3& p : f.positions)
            if (std::fabs(p.x - x) < 1e-5f && (p.y > 0) == (y > 0)) return p;
        return D3DXVECTOR3{99, 99, 99};
    };
    struct Case {
        int frame;
        float liftZ, raiseY;  // corner 0's z (mirrored) and corner 2's y
    };
    for (const Case& k : {Case{0, 0, 1}, Case{30, -1, 1}, Case{45, -0.75f, 2}, Case{60, -0.5f, 3}}) {
        SCOPED_TRACE(k.frame);
        const MorphFrame& f = flag->frames[k.frame];
        EXPECT_EQ(f.time, k.frame * 160.0f);
        EXPECT_NEAR(corner(f, -1, -1).z, k.liftZ, 1e-5);
        EXPECT_NEAR(corner(f, 1, 1).y, k.raiseY, 1e-5);
    }
}

}  // namespace
}  // namespace importtest
