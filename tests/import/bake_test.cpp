// Vertex animation baked into morph mesh frames: a skin of two bones with a bending joint,
// posed at three times against the hand computation, weights that need scaling, bad skins;
// morph targets on a node of several meshes.
#include <gtest/gtest.h>

#include <cmath>

#include <assimp/mesh.h>
#include <assimp/scene.h>

#include "tests/import/import_helpers.h"

namespace importtest {
namespace {

constexpr float kPi = 3.14159265f;

// A strip 1 wide standing on the x axis, rows at y = 0, 1.5 and 2. Bone "root" at the origin
// moves the bottom row and half of the middle row; bone "tip", its child at (0, 1, 0), moves
// the top row and the other half of the middle row. In the animation root moves from x = 0
// to 2 in 2 s, tip turns about x by 0, 45 and 90 degrees at 0, 1 and 2 s. `joints` and
// `weights` replace the skin's attributes when given.
std::string bendingStrip(const std::string& meshNode = "\"translation\":[0,0,3]", std::vector<std::uint16_t> joints = {},
                         std::vector<float> weights = {}) {
    Gltf g;
    const int p = g.floats({-0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 1.5f, 0, -0.5f, 1.5f, 0, 0.5f, 2, 0, -0.5f, 2, 0}, "VEC3", true);
    const int i = g.indices({0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5});
    if (joints.empty()) joints = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (weights.empty()) weights = {1, 0, 0, 0, 1, 0, 0, 0, .5f, .5f, 0, 0, .5f, .5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const int j = g.shorts(joints, "VEC4"), w = g.floats(weights, "VEC4");
    const int bind = g.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}, "MAT4");
    const int t2 = g.floats({0, 2}, "SCALAR"), t3 = g.floats({0, 1, 2}, "SCALAR");
    const int move = g.floats({0, 0, 0, 2, 0, 0}, "VEC3");
    std::vector<float> bend;
    for (float deg : {0.0f, 45.0f, 90.0f}) bend.insert(bend.end(), {std::sin(deg * kPi / 360), 0, 0, std::cos(deg * kPi / 360)});
    const int turn = g.floats(bend, "VEC4");
    auto s = [](int n) { return std::to_string(n); };
    return g.json("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + s(p) + ",\"JOINTS_0\":" + s(j) +
                  ",\"WEIGHTS_0\":" + s(w) + "},\"indices\":" + s(i) + ",\"material\":0}]}],\"materials\":[{}],"
                  "\"skins\":[{\"joints\":[1,2],\"inverseBindMatrices\":" + s(bind) + "}],"
                  "\"nodes\":[{\"name\":\"strip\",\"mesh\":0,\"skin\":0," + meshNode + "},{\"name\":\"root\",\"children\":[2]},"
                  "{\"name\":\"tip\",\"translation\":[0,1,0]}],\"scenes\":[{\"nodes\":[0,1]}],\"scene\":0,"
                  "\"animations\":[{\"samplers\":[{\"input\":" + s(t2) + ",\"output\":" + s(move) + "},{\"input\":" + s(t3) +
                  ",\"output\":" + s(turn) + "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"translation\"}},"
                  "{\"sampler\":1,\"target\":{\"node\":2,\"path\":\"rotation\"}}]}]");
}

TEST(ImportBake, SkinOfTwoBonesPosedAtThreeTimes) {
    Imported im = importGltf(bendingStrip());
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    auto* strip = dynamic_cast<MeshNode*>(im.node("strip"));
    ASSERT_TRUE(strip && strip->isMorph);
    ASSERT_EQ(strip->frames.size(), 61u);
    bool reported = false;
    for (const std::string& line : im.report.converted) reported = reported || line.find("a skin of 2 bones") != std::string::npos;
    EXPECT_TRUE(reported);
    // Frame 0 is the rest pose: it tells which vertex is which.
    const MorphFrame& rest = strip->frames[0];
    struct Case {
        int frame;
        float x, degrees;  // root's x and tip's turn at that frame
    };
    for (const Case& k : {Case{0, 0, 0}, Case{30, 1, 45}, Case{45, 1.5f, 67.5f}}) {
        SCOPED_TRACE(k.frame);
        const float a = k.degrees * kPi / 180, c = std::cos(a), s = std::sin(a), x = k.x;
        const MorphFrame& f = strip->frames[k.frame];
        ASSERT_EQ(f.positions.size(), rest.positions.size());
        for (std::size_t v = 0; v < f.positions.size(); ++v) {
            // The rest position; the bones alone place a skinned mesh (its node's own
            // translation to z = 3 does not move it).
            const D3DXVECTOR3 r = transform(rest.positions[v], strip->world);
            const float side = r.x, row = r.y;
            D3DXVECTOR3 want{x + side, row, 0};  // moved with the root only
            if (row > 1.9f) want = {x + side, 1 + c, s};
            else if (row > 1.4f) want = {x + side, 1.25f + 0.25f * c, 0.25f * s};
            want.z = -want.z;  // the player's left-handed z
            const D3DXVECTOR3 got = transform(f.positions[v], strip->world);
            EXPECT_NEAR(got.x, want.x, 1e-4) << v;
            EXPECT_NEAR(got.y, want.y, 1e-4) << v;
            EXPECT_NEAR(got.z, want.z, 1e-4) << v;
        }
    }
}

// A second node drawing the same skinned mesh is no instance of the first one's frames (they
// are in the first node's frame): both are baked, and the bones put both in the same place.
TEST(ImportBake, SkinnedMeshOfTwoNodes) {
    std::string text = bendingStrip();
    const std::string tip = "{\"name\":\"tip\",\"translation\":[0,1,0]}";
    ASSERT_NE(text.find(tip), std::string::npos);
    text.replace(text.find(tip), tip.size(), tip + ",{\"name\":\"copy\",\"mesh\":0,\"skin\":0,\"translation\":[5,0,0]}");
    text.replace(text.find("\"nodes\":[0,1]"), 13, "\"nodes\":[0,1,3]");
    Imported im = importGltf(text);
    ASSERT_EQ(im.error, "");
    auto* strip = dynamic_cast<MeshNode*>(im.node("strip"));
    auto* copy = dynamic_cast<MeshNode*>(im.node("copy"));
    ASSERT_TRUE(strip && copy);
    ASSERT_TRUE(strip->isMorph && copy->isMorph && !copy->isInstance);
    ASSERT_EQ(copy->frames.size(), strip->frames.size());
    for (std::size_t v = 0; v < strip->frames[30].positions.size(); ++v) {
        const D3DXVECTOR3 a = transform(strip->frames[30].positions[v], strip->world);
        const D3DXVECTOR3 b = transform(copy->frames[30].positions[v], copy->world);
        EXPECT_NEAR(a.x, b.x, 1e-4) << v;
        EXPECT_NEAR(a.y, b.y, 1e-4) << v;
        EXPECT_NEAR(a.z, b.z, 1e-4) << v;
    }
}

// Weights of a vertex that do not sum to one (0.2 and 0.2 here) are scaled so they do.
TEST(ImportBake, SkinWeightsScaledToSumToOne) {
    std::vector<std::uint16_t> joints = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, .2f, .2f, 0, 0, .2f, .2f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Imported im = importGltf(bendingStrip("\"translation\":[0,0,0]", joints, weights));
    ASSERT_EQ(im.error, "");
    auto* strip = dynamic_cast<MeshNode*>(im.node("strip"));
    ASSERT_TRUE(strip && strip->isMorph);
    const float c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    int middle = 0;
    for (std::size_t v = 0; v < strip->frames[30].positions.size(); ++v) {
        if (std::fabs(strip->frames[0].positions[v].y - 1.5f) > 1e-4f) continue;
        ++middle;
        EXPECT_NEAR(strip->frames[30].positions[v].y, 1.25f + 0.25f * c, 1e-4);
        EXPECT_NEAR(strip->frames[30].positions[v].z, -0.25f * s, 1e-4);
    }
    EXPECT_GE(middle, 2);

}

// What the library passes on from a file is sound (it leaves out weights that are not
// numbers and joints past the skin's list); scenes changed after reading stand for other
// readers and files: each bad skin stops the conversion with the bone named.
TEST(ImportBake, BadSkinsStopTheConversion) {
    const fs::path path = scratch() / "strip.gltf";
    writeText(path.string(), bendingStrip());
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        void (*spoil)(aiBone&, float);
        const char* message;
    };
    const Case cases[] = {
        {"vertex past the list", [](aiBone& b, float) { b.mWeights[0].mVertexId = 6; }, "weights vertex 6 of 6"},
        {"NaN weight", [](aiBone& b, float n) { b.mWeights[0].mWeight = n; }, "a weight that is not a number of 0 or more"},
        {"negative weight", [](aiBone& b, float) { b.mWeights[0].mWeight = -1; }, "a weight that is not a number of 0 or more"},
        {"NaN offset", [](aiBone& b, float n) { b.mOffsetMatrix.b4 = n; }, "offset matrix that is not a number"},
        {"no such node", [](aiBone& b, float) { b.mName = aiString("elbow"); }, "bone \"elbow\" of mesh \"strip\" names no node"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Assimp::Importer importer;
        std::string error;
        const aiScene* source = readSourceScene(importer, path.string(), error);
        ASSERT_TRUE(source) << error;
        ASSERT_TRUE(source->mMeshes[0]->HasBones());
        aiBone& bone = *source->mMeshes[0]->mBones[source->mMeshes[0]->mNumBones - 1];
        ASSERT_GT(bone.mNumWeights, 0u);
        k.spoil(bone, nan);
        ImportReport report;
        const ImportResult r = convertScene(*source, {}, report);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(k.message), std::string::npos) << r.error;
    }
    // A mesh without material (past the list) cannot be a morph mesh: drawn in its rest shape.
    Assimp::Importer importer;
    std::string error;
    const aiScene* source = readSourceScene(importer, path.string(), error);
    ASSERT_TRUE(source) << error;
    source->mMeshes[0]->mMaterialIndex = 99;
    ImportReport report;
    const ImportResult r = convertScene(*source, {}, report);
    ASSERT_TRUE(r.ok) << r.error;
    std::unique_ptr<Y3dScene> scene = Y3dReader().read(r.bytes.data(), r.bytes.size());
    ASSERT_EQ(scene->meshes.size(), 1u);
    EXPECT_FALSE(scene->meshes[0]->isMorph);
    bool reported = false;
    for (const std::string& line : report.dropped)
        reported = reported || line == "skin of mesh \"strip\": a morph mesh cannot be without material, drawn in its rest shape";
    EXPECT_TRUE(reported);
}

// A skinned mesh of 11 202 vertices sampled 2001 times (2 s at 1000 frames per second) would
// hold 538 MB in the player: the importer refuses it before baking, as the reader would.
TEST(ImportBake, MorphMeshPastTheReadersBudgetIsRefused) {
    constexpr int kVertices = 11202;
    Gltf g;
    std::vector<float> positions, weights;
    for (int v = 0; v < kVertices; ++v) {
        positions.insert(positions.end(), {v * 1e-3f, static_cast<float>(v % 3), 0});
        weights.insert(weights.end(), {1, 0, 0, 0});
    }
    std::vector<std::uint16_t> corners(kVertices);
    for (int v = 0; v < kVertices; ++v) corners[v] = static_cast<std::uint16_t>(v);
    const int p = g.floats(positions, "VEC3", true), i = g.indices(corners);
    const int j = g.shorts(std::vector<std::uint16_t>(4 * kVertices, 0), "VEC4"), w = g.floats(weights, "VEC4");
    const int bind = g.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
    const int t = g.floats({0, 2}, "SCALAR"), move = g.floats({0, 0, 0, 2, 0, 0}, "VEC3");
    auto s = [](int n) { return std::to_string(n); };
    const std::string json =
        g.json("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + s(p) + ",\"JOINTS_0\":" + s(j) + ",\"WEIGHTS_0\":" + s(w) +
               "},\"indices\":" + s(i) + ",\"material\":0}]}],\"materials\":[{}],\"skins\":[{\"joints\":[1],\"inverseBindMatrices\":" +
               s(bind) + "}],\"nodes\":[{\"name\":\"big\",\"mesh\":0,\"skin\":0},{\"name\":\"root\"}],\"scenes\":[{\"nodes\":[0,1]}],"
               "\"scene\":0,\"animations\":[{\"samplers\":[{\"input\":" + s(t) + ",\"output\":" + s(move) +
               "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"translation\"}}]}]");
    ImportOptions options;
    options.fps = 1000;
    const Imported im = importGltf(json, options);
    EXPECT_EQ(im.error, "mesh \"big\": 2001 frames of 11202 vertices would take the scene past 512 MB, what the player reads "
                        "of one scene (use a lower --fps)");
    options.fps = 30;
    const Imported fewer = importGltf(json, options);
    ASSERT_EQ(fewer.error, "");
    EXPECT_EQ(fewer.damage, "");
    auto* big = dynamic_cast<MeshNode*>(fewer.node("big"));
    ASSERT_TRUE(big && big->isMorph);
    EXPECT_EQ(big->frames.size(), 61u);
}

// One mesh of two primitives (two materials, so two source meshes on one node), each with
// one target: the left quad's corner (-1, -1) lifts by 1 along z, the right quad's corner
// (4, 1) rises by 2; the weight goes from 0 to 1 in one second.
TEST(ImportBake, MorphTargetsOfANodeWithTwoMeshes) {
    Gltf g;
    const int left = g.floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", true);
    const int right = g.floats({2, -1, 0, 4, -1, 0, 4, 1, 0, 2, 1, 0}, "VEC3", true);
    const int lift = g.floats({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC3", true);
    const int raise = g.floats({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, "VEC3", true);
    const int index = g.indices({0, 1, 2, 0, 2, 3});
    const int times = g.floats({0, 1}, "SCALAR"), weights = g.floats({0, 1}, "SCALAR");
    auto s = [](int n) { return std::to_string(n); };
    auto primitive = [&](int p, int target, int material) {
        return "{\"attributes\":{\"POSITION\":" + s(p) + "},\"indices\":" + s(index) + ",\"material\":" + s(material) +
               ",\"targets\":[{\"POSITION\":" + s(target) + "}]}";
    };
    Imported im = importGltf(g.json(
        "\"meshes\":[{\"primitives\":[" + primitive(left, lift, 0) + "," + primitive(right, raise, 1) + "],\"weights\":[0]}],"
        "\"materials\":[{\"name\":\"a\"},{\"name\":\"b\"}],\"nodes\":[{\"name\":\"pair\",\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],"
        "\"scene\":0,\"animations\":[{\"samplers\":[{\"input\":" + s(times) + ",\"output\":" + s(weights) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}]}]"));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    auto* pair = dynamic_cast<MeshNode*>(im.node("pair"));
    ASSERT_TRUE(pair && pair->isMorph);
    ASSERT_EQ(pair->frames.size(), 31u);
    ASSERT_EQ(pair->groups.size(), 2u);
    EXPECT_NE(pair->groups[0].material, pair->groups[1].material);
    auto at = [&](const MorphFrame& f, float x, float y) {
        for (std::size_t v = 0; v < f.positions.size(); ++v) {
            const D3DXVECTOR3& r = pair->frames[0].positions[v];
            if (std::fabs(r.x - x) < 1e-5f && std::fabs(r.y - y) < 1e-5f) return f.positions[v];
        }
        return D3DXVECTOR3{99, 99, 99};
    };
    for (const auto& [frame, weight] : {std::pair{0, 0.0f}, std::pair{15, 0.5f}, std::pair{30, 1.0f}}) {
        SCOPED_TRACE(frame);
        EXPECT_NEAR(at(pair->frames[frame], -1, -1).z, -weight, 1e-5);
        EXPECT_NEAR(at(pair->frames[frame], 4, 1).y, 1 + 2 * weight, 1e-5);
        EXPECT_NEAR(at(pair->frames[frame], 2, 1).y, 1, 1e-5);
    }
}

}  // namespace
}  // namespace importtest
