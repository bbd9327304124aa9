// Animation and camera maths against hand-computed matrices, lights, frustum culling of boxes
// just inside and outside each plane, and morph interpolation.
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "scene/scene_draw.h"
#include "tests/scene/scene_fixture.h"

namespace {

using Animate = SceneFixture;
constexpr float kHalfPi = 1.5707963f;
const float kS = std::sin(kHalfPi / 2), kC = std::cos(kHalfPi / 2);

D3DMATRIX rows(std::initializer_list<float> v) {
    D3DMATRIX m{};
    auto it = v.begin();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = *it++;
    return m;
}

TEST_F(Animate, WorldIsScaleRotationTranslationTimesParent) {
    Y3dScene* s = build([](Y3dWriter& w) {
        w.beginDummy();
        w.nodeHeader("parent", 1, -1, -1);
        w.positionKeys({{0, 0, 0, 0}, {100, 20, 0, 0}});
        w.rotationKeys({{0, 0, 0, 0, 1}, {100, 0, 0, kS, kC}});  // a quarter turn about z
        w.scaleKeys({{0, 2, 2, 2}});
        w.end();
        w.beginDummy();
        w.nodeHeader("child", 2, 1, -1);
        w.positionKeys({{0, 1, 0, 0}});
        w.scaleKeys({{0, 1, 1, 3}});
        w.end();
        w.beginDummy();
        w.nodeHeader("flat", 3, -1, -1);
        w.positionKeys({{0, 4, 5, 6}});
        w.end();
    });
    s->root.animate(s, 100);
    const SceneNode& parent = *s->dummies[0];
    // S(2) R(x -> y) T(20, 0, 0).
    expectMatrixNear(parent.world, rows({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 20, 0, 0, 1}), 1e-5f,
                     "parent");
    const SceneNode& child = *s->dummies[1];
    expectMatrixNear(child.world, rows({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 6, 0, 20, 2, 0, 1}), 1e-5f,
                     "child");
    EXPECT_NEAR(child.position.x, 20, 1e-5f);
    EXPECT_NEAR(child.position.y, 2, 1e-5f);
    // Halfway: position halfway, rotation an eighth of a turn.
    s->root.animate(s, 50);
    EXPECT_NEAR(parent.world.m[3][0], 10, 1e-5f);
    EXPECT_NEAR(parent.world.m[0][0], 2 * std::cos(kHalfPi / 2), 1e-5f);
    EXPECT_NEAR(parent.world.m[0][1], 2 * std::sin(kHalfPi / 2), 1e-5f);
    // No scale keys: the node collapses to its position.
    const SceneNode& flat = *s->dummies[2];
    expectMatrixNear(flat.world, rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 1}), 0, "flat");
    expectMatrixNear(s->root.world, rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 0, "root");
}

// The world of a node by the general matrix operations: S x R x T x parent's world, and the
// track position through the parent's world as a point.
void referenceWorld(const SceneNode& n, const D3DXMATRIX* parent, float t, D3DXMATRIX& world,
                    D3DXVECTOR3& position) {
    const TrackVector p = n.positionTrack.valueAt(t), s = n.scaleTrack.valueAt(t);
    const TrackQuaternion r = n.rotationTrack.valueAt(t);
    const D3DXQUATERNION q(r.x, r.y, r.z, r.w);
    D3DXMATRIX scaling, turning, moving;
    D3DXMatrixScaling(&scaling, s.x, s.y, s.z);
    D3DXMatrixRotationQuaternion(&turning, &q);
    D3DXMatrixTranslation(&moving, p.x, p.y, p.z);
    D3DXMatrixIdentity(&world);
    D3DXMatrixMultiply(&world, &world, &scaling);
    D3DXMatrixMultiply(&world, &world, &turning);
    D3DXMatrixMultiply(&world, &world, &moving);
    position = {p.x, p.y, p.z};
    if (parent) {
        D3DXMatrixMultiply(&world, &world, parent);
        D3DXVec3TransformCoord(&position, &position, parent);
    }
}

// Every node of a random tree (tracks of 0, 1 or 3 keys, so constant nodes sit below moving
// ones and the other way round), at times going forward, back and past the keys, and after
// a key is added to a constant node: equal to the reference in every element.
TEST_F(Animate, WorldsMatchTheMatrixProductsAtEveryTime) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(-3, 3);
    std::uniform_int_distribution<int> keys(0, 2);
    constexpr int kNodes = 40;
    Y3dScene* s = build([&](Y3dWriter& w) {
        for (int i = 0; i < kNodes; ++i) {
            w.beginDummy();
            const int parent = i == 0 ? -1 : std::uniform_int_distribution<int>(-1, i - 1)(rng);
            w.nodeHeader("n", i, parent, -1);
            const int counts[3] = {keys(rng), keys(rng), keys(rng)};
            std::vector<Y3dVectorKey> position, scale;
            std::vector<Y3dQuaternionKey> rotation;
            for (int k = 0; k < (counts[0] == 2 ? 3 : counts[0]); ++k)
                position.push_back({k * 50, v(rng), v(rng), v(rng)});
            for (int k = 0; k < (counts[1] == 2 ? 3 : counts[1]); ++k) {
                const float h = v(rng) * 0.5f;  // about an axis in the xz plane
                rotation.push_back({k * 40, std::sin(h) * 0.6f, 0, std::sin(h) * 0.8f, std::cos(h)});
            }
            for (int k = 0; k < (counts[2] == 2 ? 3 : counts[2]); ++k)
                scale.push_back({k * 60, v(rng), v(rng), v(rng)});
            if (!position.empty()) w.positionKeys(position);
            if (!rotation.empty()) w.rotationKeys(rotation);
            if (!scale.empty()) w.scaleKeys(scale);
            w.end();
        }
    });
    ASSERT_EQ(s->nodes.size(), std::size_t(kNodes));
    auto check = [&](float t, const char* when) {
        s->root.animate(s, t);
        std::vector<D3DXMATRIX> worlds(kNodes);
        for (int i = 0; i < kNodes; ++i) {  // parents come first in the file
            const SceneNode& n = *s->nodes[i];
            const D3DXMATRIX* parent = &s->root.world;
            for (int j = 0; j < i; ++j)
                if (n.parent == s->nodes[j].get()) parent = &worlds[j];
            D3DXVECTOR3 position;
            referenceWorld(n, parent, t, worlds[i], position);
            for (int e = 0; e < 16; ++e)
                ASSERT_EQ(n.world.m[e / 4][e % 4], worlds[i].m[e / 4][e % 4])
                    << when << " t " << t << " node " << i << " element " << e;
            ASSERT_EQ(n.position, position) << when << " t " << t << " node " << i;
        }
    };
    for (float t : {0.0f, 13.0f, 27.5f, 41.0f, 99.0f, 130.0f, 20.0f, 20.0f, -5.0f}) check(t, "");
    // Constant nodes with children: a new key must move them and everything below them.
    int changed = 0;
    for (int i = 0; i < kNodes && changed < 3; ++i) {
        SceneNode& n = *s->nodes[i];
        if (n.positionTrack.keyCount() > 1 || n.children.empty()) continue;
        n.positionTrack.addKey({200, 9, 9, 9});
        n.positionTrack.sortKeys();
        ++changed;
    }
    ASSERT_GT(changed, 0);
    for (float t : {20.0f, 150.0f}) check(t, "after new keys");
}

TEST_F(Animate, CameraViewAndProjection) {
    Y3dScene* s = build([](Y3dWriter& w) {
        // No target: a quarter turn about x turns the local -y axis into -z.
        w.beginCamera({0, kHalfPi, 10, {0, 0}});
        w.nodeHeader("free", 1, -1, -1);
        w.positionKeys({{0, 0, 0, 0}});
        w.rotationKeys({{0, kS, 0, 0, kC}});
        w.scaleKeys({{0, 1, 1, 1}});
        w.end();
        w.beginDummy();
        w.nodeHeader("aim", 2, -1, -1);
        w.end();
        // With a target at the origin from z = -10, rolled a quarter turn.
        w.beginCamera({0, 1.0f, 10, {0, 0}});
        w.nodeHeader("rolled", 3, -1, 2);
        w.positionKeys({{0, 0, 0, -10}});
        w.rollKeys({{0, kHalfPi}});
        w.fovKeys({{0, kHalfPi}, {100, 1.0f}});
        w.end();
    });
    s->root.animate(s, 0);
    CameraNode& free = *s->cameras[0];
    free.setupView(s, device(), 1, 100);
    expectMatrixNear(free.view, rows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), 1e-6f,
                     "free view");
    EXPECT_EQ(free.roll, 0.0f);
    // Horizontal 90 degrees: vertical scale 1 / 0.75; the aspect is the float 0x3FAAAA8F.
    const float aspect = std::bit_cast<float>(0x3FAAAA8Fu);
    EXPECT_NEAR(free.projection.m[1][1], 4.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(free.projection.m[0][0], free.projection.m[1][1] / aspect);
    EXPECT_FLOAT_EQ(free.projection.m[2][2], 100.0f / 99.0f);
    EXPECT_FLOAT_EQ(free.projection.m[3][2], -100.0f / 99.0f);
    EXPECT_EQ(free.projection.m[2][3], 1.0f);
    expectMatrixNear(control().transform(D3DTS_VIEW), free.view, 0, "device view");
    expectMatrixNear(control().transform(D3DTS_PROJECTION), free.projection, 0, "device projection");

    CameraNode& rolled = *s->cameras[1];
    rolled.setupView(s, device(), 1, 100);
    expectMatrixNear(rolled.view, rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}), 1e-6f,
                     "rolled view");
    EXPECT_FLOAT_EQ(rolled.fov, kHalfPi);  // from its keys
    s->root.animate(s, 100);
    EXPECT_FLOAT_EQ(rolled.fov, 1.0f);
    EXPECT_FLOAT_EQ(free.fov, kHalfPi);  // no keys: the file's value
}

TEST_F(Animate, LightsTakeIndicesFromZeroPerScene) {
    auto lights = [](Y3dWriter& w, int count) {
        w.beginDummy();
        w.nodeHeader("target", 50, -1, -1);
        w.positionKeys({{0, 0, 0, 10}});
        w.end();
        for (int i = 0; i < count; ++i) {
            Y3dLightDesc l;
            l.type = static_cast<std::uint16_t>(i == 0 ? 1 : i == 1 ? 2 : 5);
            l.hotspot = 30;
            l.falloff = 60;
            l.directionScale = 3;
            w.beginLight(l);
            w.nodeHeader("l", i, -1, i == 0 ? 50 : -1);
            w.positionKeys({{0, 1, 2, 3}});
            w.rotationKeys({{0, kS, 0, 0, kC}});  // local -y -> -z
            w.scaleKeys({{0, 1, 1, 1}});
            w.end();
        }
    };
    Y3dScene* big = build([&](Y3dWriter& w) { lights(w, 3); });
    Y3dScene* small = build([&](Y3dWriter& w) { lights(w, 1); });
    big->root.animate(big, 0);
    big->lightCount = 0;
    for (LightNode* l : big->lights) l->apply(big, device());
    EXPECT_EQ(big->lightCount, 2);  // the light of type 5 is left out
    const D3DLIGHT8 spot = control().light(0);
    EXPECT_EQ(spot.Type, D3DLIGHT_SPOT);
    EXPECT_FLOAT_EQ(spot.Direction.z, 7);  // target minus position, not normalised
    EXPECT_FLOAT_EQ(spot.Direction.x, -1);
    EXPECT_FLOAT_EQ(spot.Theta, 30 * 0.017453292f);
    EXPECT_FLOAT_EQ(spot.Phi, 60 * 0.017453292f);
    EXPECT_EQ(spot.Range, 10000.0f);
    EXPECT_EQ(spot.Falloff, 0.0f);
    const D3DLIGHT8 sun = control().light(1);
    EXPECT_EQ(sun.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(sun.Direction.x, 0, 1e-6f);
    EXPECT_NEAR(sun.Direction.z, -3, 1e-6f);  // local -y, scaled by directionScale
    EXPECT_TRUE(control().lightEnabled(1));
    EXPECT_FALSE(control().lightEnabled(2));

    small->root.animate(small, 0);
    small->lightCount = 0;
    small->lights[0]->apply(small, device());
    EXPECT_EQ(small->lightCount, 1);
    EXPECT_TRUE(control().lightEnabled(1));  // left on from the first scene
}

TEST(Frustum, PlanesAndTouchingPoints) {
    Frustum f;
    for (D3DXPLANE& p : f.planes) p = {0, 0, 0, -1};  // every point inside
    f.planes[1] = {1, 0, 0, -1};                         // outside where x > 1
    std::array<D3DXVECTOR3, 8> box;
    box.fill({1, 0, 0});  // all exactly on the plane: inside
    EXPECT_TRUE(boxInFrustum(f, box));
    box.fill({1.001f, 0, 0});
    EXPECT_FALSE(boxInFrustum(f, box));
    box[5] = {0.5f, 0, 0};  // one corner inside is enough
    EXPECT_TRUE(boxInFrustum(f, box));
    EXPECT_TRUE(sphereInFrustum(f, {2, 0, 0}, 1));
    EXPECT_FALSE(sphereInFrustum(f, {2.01f, 0, 0}, 1));
}

TEST_F(Animate, CullingJustInsideAndOutsideEachPlane) {
    // Camera at the origin looking along +z, 90 degrees across: the side planes are
    // x = +-z (times the aspect's rounding) and y = +-0.75 z; near 1, far 100.
    struct Case {
        const char* name;
        float x, y, z;
        bool visible;
    };
    const Case cases[] = {
        {"centre", 0, 0, 50, true},
        {"right in", 50.9f, 0, 50, true},    {"right out", 51.1f, 0, 50, false},
        {"left in", -50.9f, 0, 50, true},    {"left out", -51.1f, 0, 50, false},
        {"top in", 0, 38.27f, 50, true},     {"top out", 0, 38.47f, 50, false},
        {"bottom in", 0, -38.27f, 50, true}, {"bottom out", 0, -38.47f, 50, false},
        {"near in", 0, 0, 0.6f, true},       {"near out", 0, 0, 0.4f, false},
        {"far in", 0, 0, 100.4f, true},      {"far out", 0, 0, 100.6f, false},
        {"behind", 0, 0, -50, false},
    };
    Y3dScene* s = build([&](Y3dWriter& w) {
        w.beginDummy();
        w.nodeHeader("ahead", 100, -1, -1);
        w.positionKeys({{0, 0, 0, 10}});
        w.end();
        w.beginCamera({0, kHalfPi, 10, {0, 0}});
        w.nodeHeader("cam", 101, -1, 100);
        w.end();
        for (const Case& c : cases) {
            w.beginMesh();
            w.nodeHeader(c.name, 1, -1, -1);
            // A unit cube, placed by its keys.
            std::vector<Y3dVertex> v;
            for (int i = 0; i < 8; ++i)
                v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 0, 0, 1, 0, 0});
            w.vertexList(v);
            w.faceList(-1, {{0, 1, 2}});
            w.positionKeys({{0, c.x, c.y, c.z}});
            w.scaleKeys({{0, 1, 1, 1}});
            w.end();
        }
    });
    s->root.animate(s, 0);
    s->cameras[0]->computeView(1, 100);
    cullMeshes(s, s->cameras[0]);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(s->meshes[i]->visible, cases[i].visible) << cases[i].name;
}

TEST_F(Animate, MorphAtAndBetweenFrames) {
    Y3dScene* s = build([](Y3dWriter& w) {
        Y3dMorphDesc m;
        m.vertexCount = 3;
        m.frames = {{100, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                    {200, {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}}},
                    {400, {{0, 0, 0}, {3, 0, 0}, {0, 5, 0}}}};
        m.faces = {{1, 0, 2}};
        m.materials = {0};
        m.smoothing = {0};
        m.texVertices = {{0.25f, 0.75f}};
        m.texFaces = {{0, 0, 0}};
        w.beginMaterial({"morph"});
        w.end();
        w.beginMorph(m);
        w.end();
    });
    MeshNode& mesh = *s->meshes[0];
    auto vertex = [&](int i) {
        BYTE* data = nullptr;
        mesh.vertexBuffer->Lock(0, 0, &data, 0);
        MeshVertex v = reinterpret_cast<MeshVertex*>(data)[i];
        mesh.vertexBuffer->Unlock();
        return v;
    };
    struct Case {
        float t, x1, y2;
    } cases[] = {{-5, 1, 1}, {100, 1, 1}, {150, 2, 1}, {200, 3, 1}, {300, 3, 3}, {400, 3, 5}, {999, 3, 5}};
    for (const Case& c : cases) {
        mesh.morphTo(c.t);
        EXPECT_FLOAT_EQ(vertex(1).position.x, c.x1) << c.t;
        EXPECT_FLOAT_EQ(vertex(2).position.y, c.y2) << c.t;
        EXPECT_FLOAT_EQ(vertex(2).u, 0.25f) << c.t;
        EXPECT_FLOAT_EQ(vertex(2).v, 0.75f) << c.t;
    }
    // The same time again leaves the buffer alone.
    BYTE* data = nullptr;
    mesh.vertexBuffer->Lock(0, 0, &data, 0);
    reinterpret_cast<MeshVertex*>(data)[1].position.x = 42;
    mesh.vertexBuffer->Unlock();
    mesh.morphTo(999);
    EXPECT_EQ(vertex(1).position.x, 42.0f);
    mesh.morphTo(150);
    EXPECT_FLOAT_EQ(vertex(1).position.x, 2.0f);
}

}  // namespace
