// Normals of imported meshes: a mesh the source gives without normals has flat faces (its
// corners shared by several faces come apart), also when it is skinned or has morph targets;
// a mesh with its own normals keeps them.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/import/import_helpers.h"

namespace importtest {
namespace {

// A cube from (0, 0, 0) to (1, 1, 1): corner i at (i & 1, i >> 1 & 1, i >> 2 & 1), each
// shared by three sides, triangles counter-clockwise seen from outside.
const std::vector<std::uint16_t> kCubeTriangles = {0, 6, 2, 0, 4, 6, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                                   2, 7, 3, 2, 6, 7, 0, 3, 1, 0, 2, 3, 4, 5, 7, 4, 7, 6};

std::vector<float> cubeCorners() {
    std::vector<float> p;
    for (int i = 0; i < 8; ++i) p.insert(p.end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    return p;
}

// The cube as one glTF mesh node "box"; `attributes` and `more` add to the primitive and
// to the document.
std::string cubeGltf(Gltf& g, const std::string& attributes = "", const std::string& primitive = "",
                     const std::string& more = "\"nodes\":[{\"name\":\"box\",\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]") {
    const int p = g.floats(cubeCorners(), "VEC3", true), i = g.indices(kCubeTriangles);
    return g.json("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) + attributes +
                  "},\"indices\":" + std::to_string(i) + primitive + ",\"material\":0}]" +
                  (primitive.empty() ? "" : ",\"weights\":[0]") + "}],\"materials\":[{}]," + more + ",\"scene\":0");
}

std::string cubeObj() {
    std::string obj;
    for (int i = 0; i < 8; ++i) obj += "v " + std::to_string(i & 1) + " " + std::to_string(i >> 1 & 1) + " " + std::to_string(i >> 2 & 1) + "\n";
    for (std::size_t t = 0; t < kCubeTriangles.size(); t += 3)
        obj += "f " + std::to_string(kCubeTriangles[t] + 1) + " " + std::to_string(kCubeTriangles[t + 1] + 1) + " " +
               std::to_string(kCubeTriangles[t + 2] + 1) + "\n";
    return obj;
}

// The example show's pyramid: four sides around the y axis, each with its own three corners.
std::string pyramidGltf() {
    Gltf g;
    const float apex[3] = {0, 1.5f, 0}, base[4][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    std::vector<float> p;
    std::vector<std::uint16_t> index;
    for (int side = 0; side < 4; ++side)
        for (const float* v : {base[(side + 1) % 4], base[side], apex}) {
            p.insert(p.end(), {v[0], v[1], v[2]});
            index.push_back(static_cast<std::uint16_t>(index.size()));
        }
    const int positions = g.floats(p, "VEC3", true), indices = g.indices(index);
    return g.json("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                  "},\"indices\":" + std::to_string(indices) + ",\"material\":0}]}],\"materials\":[{}],"
                  "\"nodes\":[{\"name\":\"box\",\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0");
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Every corner of every triangle carries the triangle's own unit normal, pointing away from
// `inside` (a point within the solid, in the player's coordinates).
void expectFlat(const std::vector<D3DXVECTOR3>& positions, const std::vector<D3DXVECTOR3>& normals,
                const std::vector<FaceGroup>& groups, const D3DXVECTOR3& inside) {
    for (const FaceGroup& group : groups)
        for (std::size_t t = 0; t + 2 < group.indices.size(); t += 3) {
            const D3DXVECTOR3 &a = positions[group.indices[t]], &b = positions[group.indices[t + 1]],
                              &c = positions[group.indices[t + 2]];
            D3DXVECTOR3 face;
            const D3DXVECTOR3 ab = b - a, ac = c - a;
            D3DXVec3Cross(&face, &ab, &ac);
            D3DXVec3Normalize(&face, &face);
            const D3DXVECTOR3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
            for (int k = 0; k < 3; ++k) {
                const D3DXVECTOR3& n = normals[group.indices[t + k]];
                SCOPED_TRACE("triangle " + std::to_string(t / 3) + " corner " + std::to_string(k));
                EXPECT_NEAR(dot(n, n), 1, 1e-4);
                EXPECT_NEAR(std::fabs(dot(n, face)), 1, 1e-4) << "the face's own normal";
                EXPECT_GT(dot(n, centre - inside), 0) << "pointing outwards";
            }
        }
}

TEST(ImportNormals, FlatFacesWhereTheSourceHasNone) {
    Gltf plain;
    const std::string cube = cubeGltf(plain);
    struct Case {
        const char* name;
        std::string file, text;
        std::size_t vertices;
        D3DXVECTOR3 inside;  // z mirrored
    };
    const Case cases[] = {
        {"indexed glTF cube", "c.gltf", cube, 24, {0.5f, 0.5f, -0.5f}},
        {"OBJ cube", "c.obj", cubeObj(), 24, {0.5f, 0.5f, -0.5f}},
        {"pyramid of own corners", "p.gltf", pyramidGltf(), 12, {0, 0.3f, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Imported im = import({{k.file, k.text}});
        ASSERT_EQ(im.error, "");
        ASSERT_EQ(im.scene->meshes.size(), 1u);
        const MeshNode& mesh = *im.scene->meshes[0];
        EXPECT_EQ(mesh.vertices.size(), k.vertices);
        std::vector<D3DXVECTOR3> positions, normals;
        for (const MeshVertex& v : mesh.vertices) positions.push_back(v.position), normals.push_back(v.normal);
        expectFlat(positions, normals, mesh.groups, k.inside);
    }
}

// Smooth normals of the source (each corner's pointing away from the cube's centre) stay
// as they are, on the eight shared corners.
TEST(ImportNormals, OwnNormalsAreKept) {
    Gltf g;
    std::vector<float> n;
    for (int i = 0; i < 8; ++i) {
        const float s = 1 / std::sqrt(3.0f);
        n.insert(n.end(), {(i & 1 ? s : -s), (i & 2 ? s : -s), (i & 4 ? s : -s)});
    }
    const int normals = g.floats(n, "VEC3");
    Imported im = importGltf(cubeGltf(g, ",\"NORMAL\":" + std::to_string(normals)));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.scene->meshes.size(), 1u);
    const MeshNode& mesh = *im.scene->meshes[0];
    ASSERT_EQ(mesh.vertices.size(), 8u);
    for (const MeshVertex& v : mesh.vertices) {
        D3DXVECTOR3 want = v.position - D3DXVECTOR3{0.5f, 0.5f, -0.5f};
        D3DXVec3Normalize(&want, &want);
        EXPECT_NEAR(v.normal.x, want.x, 1e-5);
        EXPECT_NEAR(v.normal.y, want.y, 1e-5);
        EXPECT_NEAR(v.normal.z, want.z, 1e-5);
    }
}

// The cube's top corners rise by 1 in one second, moved by a bone (the bottom ones are
// weighted to a bone that stays) or by a morph target. Baked, each frame has the flat cube's
// 24 corners; half-way the top is at 1.5 and the player's normals of the posed faces are flat.
TEST(ImportNormals, SkinnedAndMorphingMeshWithoutNormals) {
    std::vector<std::uint16_t> joints;
    std::vector<float> weights, lift;
    for (int i = 0; i < 8; ++i) {
        joints.insert(joints.end(), {std::uint16_t(i >> 1 & 1), 0, 0, 0});
        weights.insert(weights.end(), {1, 0, 0, 0});
        lift.insert(lift.end(), {0, float(i >> 1 & 1), 0});
    }
    Gltf skin;
    const int j = skin.shorts(joints, "VEC4"), w = skin.floats(weights, "VEC4");
    const int bind = skin.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
    const int st = skin.floats({0, 1}, "SCALAR"), sv = skin.floats({0, 0, 0, 0, 1, 0}, "VEC3");
    auto s = [](int n) { return std::to_string(n); };
    const std::string skinned = cubeGltf(
        skin, ",\"JOINTS_0\":" + s(j) + ",\"WEIGHTS_0\":" + s(w), "",
        "\"skins\":[{\"joints\":[1,2],\"inverseBindMatrices\":" + s(bind) + "}],"
        "\"nodes\":[{\"name\":\"box\",\"mesh\":0,\"skin\":0},{\"name\":\"base\",\"children\":[2]},{\"name\":\"lift\"}],"
        "\"scenes\":[{\"nodes\":[0,1]}],\"animations\":[{\"samplers\":[{\"input\":" + s(st) + ",\"output\":" + s(sv) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":2,\"path\":\"translation\"}}]}]");
    Gltf morph;
    const int target = morph.floats(lift, "VEC3", true);
    const int mt = morph.floats({0, 1}, "SCALAR"), mw = morph.floats({0, 1}, "SCALAR");
    const std::string morphing = cubeGltf(
        morph, "", ",\"targets\":[{\"POSITION\":" + s(target) + "}]",
        "\"nodes\":[{\"name\":\"box\",\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"animations\":[{\"samplers\":[{\"input\":" +
            s(mt) + ",\"output\":" + s(mw) + "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}]}]");
    for (const auto& [name, text] : {std::pair{"skin", skinned}, std::pair{"morph target", morphing}}) {
        SCOPED_TRACE(name);
        Imported im = importGltf(text);
        ASSERT_EQ(im.error, "");
        ASSERT_EQ(im.damage, "");
        auto* box = dynamic_cast<MeshNode*>(im.node("box"));
        ASSERT_TRUE(box && box->isMorph);
        ASSERT_EQ(box->frames.size(), 31u);
        const MorphFrame &rest = box->frames[0], &half = box->frames[15];
        EXPECT_EQ(half.positions.size(), 24u);
        for (std::size_t v = 0; v < half.positions.size(); ++v) {
            const D3DXVECTOR3 r = transform(rest.positions[v], box->world), got = transform(half.positions[v], box->world);
            EXPECT_NEAR(got.x, r.x, 1e-5) << v;
            EXPECT_NEAR(got.y, r.y > 0.5f ? r.y + 0.5f : r.y, 1e-5) << v;
            EXPECT_NEAR(got.z, r.z, 1e-5) << v;
        }
        expectFlat(half.positions, half.normals, box->groups, {0.5f, 0.75f, -0.5f});
    }
}

}  // namespace
}  // namespace importtest
