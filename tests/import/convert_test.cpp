// Conversion of small glTF and OBJ files, checked through the player's reader and its own
// camera, animation and light code: positions, winding, hierarchy, instances, materials,
// cameras, lights and sampled rotation keys.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/import/import_helpers.h"

namespace importtest {
namespace {

// Each test assembles a small model as text, runs it through the importer and compares the scene
// read back with numbers worked out by hand. An empty error is asserted before anything in the
// scene is touched, since a failed ASSERT leaves the test at once. Tests that compare world or
// screen positions first call animate with 0, then go through node world matrices, the screen
// helper or deviceLight. Source coordinates are right-handed and the player's left-handed, so
// expected values keep x and y and change the sign of z. Vertex and material order is not assumed:
// the tests search for the item they mean.
constexpr float kPi = 3.14159265f;

// A camera at (0, 0, 10) looking down -z whose 4:3 frame shows 90 degrees across.
const std::string kCamera =
    "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1.2870022,\"aspectRatio\":1.3333333,"
    "\"znear\":0.1,\"zfar\":100}}]";
// Without a rotation a glTF camera looks down its own -z, so this one faces the origin from 10
// away.
const std::string kCameraNode = "{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10]}";

// Twice the area of the triangle, with a sign for its winding. Screen y grows downwards, so a
// positive result means clockwise: (0,0), (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1. A triangle
// collapsed to a line gives 0 and would fail the check for more than 0.
float signedArea(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

TEST(ImportGltf, QuadLandsWhereTheSourceCameraPutsItFrontFacing) {
    Gltf g;
    const std::string mesh = quadMesh(g);
    Imported im = importGltf(g.json(mesh + "," + kCamera + ",\"materials\":[{\"name\":\"m\"}],"
        "\"nodes\":[{\"name\":\"quad\",\"mesh\":0,\"translation\":[0.5,0.25,-2]}," + kCameraNode + "],"
        "\"scenes\":[{\"nodes\":[0,1]}],\"scene\":0"));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    auto* quad = dynamic_cast<MeshNode*>(im.node("quad"));
    auto* cam = im.scene->findCamera("cam");
    ASSERT_TRUE(quad && cam);
    im.scene->root.animate(im.scene.get(), 0);
    // The file gives the vertical angle while fov is the horizontal one: tan(1.2870022 / 2) =
    // 0.75, times the aspect 4/3 is 1, so 45 degrees to each side.
    EXPECT_NEAR(cam->fov, kPi / 2, 1e-4);
    // Source corner (1, 1, 0) + (0.5, 0.25, -2) is 12 in front of the camera:
    // x = 320 (1 + 1.5 / 12) = 360, y = 240 (1 - 1.25 / (0.75 * 12)) = 206.667.
    std::vector<D3DXVECTOR3> at;
    // Entry i of `at` belongs to vertex i, which lets the face indices below pick screen points
    // directly.
    for (const MeshVertex& v : quad->vertices) at.push_back(screen(*cam, transform(v.position, quad->world)));
    bool found = false;
    for (const D3DXVECTOR3& p : at)
        if (std::fabs(p.x - 360) < 0.01f && std::fabs(p.y - 206.667f) < 0.01f) found = true;
    EXPECT_TRUE(found);
    // The side facing the source camera is the player's front side: clockwise on screen,
    // with normals towards the camera.
    ASSERT_EQ(quad->groups.size(), 1u);
    const auto& idx = quad->groups[0].indices;
    ASSERT_EQ(idx.size(), 6u);
    // The quad is two triangles; the size check above keeps 3 * t + 2 within the six indices.
    for (int t = 0; t < 2; ++t) EXPECT_GT(signedArea(at[idx[3 * t]], at[idx[3 * t + 1]], at[idx[3 * t + 2]]), 0) << t;
    // The source normal is +z, towards the camera at z = 10, and mirroring turns it into -1.
    for (const MeshVertex& v : quad->vertices) EXPECT_NEAR(v.normal.z, -1, 1e-5);
    // Texture coordinates keep the image's top at v = 0: source uv (0, 0) at the top left.
    for (const MeshVertex& v : quad->vertices)
        if (v.position.x < 0 && v.position.y > 0) {
            // Mirroring leaves x and y alone, so negative x with positive y is still the top left
            // corner. A vertical flip of the texture would give v = 1 here.
            EXPECT_EQ(std::make_pair(v.u, v.v), std::make_pair(0.0f, 0.0f));
        }
}

TEST(ImportGltf, HierarchyNamesParentsAndSharedMeshAsInstance) {
    Gltf g;
    const std::string mesh = quadMesh(g);
    // Only nodes 0 and 2 are roots; node 1 is reached through its parent. Nodes 1 and 2 draw the
    // same mesh, and the first one reached is expected to own the geometry.
    Imported im = importGltf(g.json(mesh + ",\"materials\":[{}],\"nodes\":["
        "{\"name\":\"parent\",\"translation\":[1,2,3],\"rotation\":" + turn(0, 0, 1, 90) + ",\"children\":[1]},"
        "{\"name\":\"child\",\"mesh\":0,\"translation\":[2,0,0]},"
        "{\"name\":\"copy\",\"mesh\":0,\"translation\":[0,0,5]}],\"scenes\":[{\"nodes\":[0,2]}],\"scene\":0"));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    SceneNode* parent = im.node("parent");
    auto* child = dynamic_cast<MeshNode*>(im.node("child"));
    auto* copy = dynamic_cast<MeshNode*>(im.node("copy"));
    ASSERT_TRUE(parent && child && copy);
    // The parent is the one node that draws nothing, so it becomes the single dummy.
    EXPECT_EQ(im.scene->dummies.size(), 1u);
    EXPECT_EQ(parent->parentId, -1);
    EXPECT_EQ(child->parentId, parent->id);
    EXPECT_EQ(child->parent, parent);
    EXPECT_FALSE(child->isInstance);
    EXPECT_TRUE(copy->isInstance);
    // sourceIndex counts in the scene's mesh list, not in node ids.
    EXPECT_EQ(im.scene->meshes[copy->sourceIndex], child);
    im.scene->root.animate(im.scene.get(), 0);
    // Source corner (1, 1, 0): child (3, 1, 0), turned (-1, 3, 0), moved (0, 5, 3); mirrored z.
    bool found = false;
    for (const MeshVertex& v : child->vertices) {
        // The child's world matrix has to include the parent's turn and move; with its own
        // translation alone the corner would land at (3, 1, 0).
        const D3DXVECTOR3 w = transform(v.position, child->world);
        if (std::fabs(w.x) < 1e-4f && std::fabs(w.y - 5) < 1e-4f && std::fabs(w.z + 3) < 1e-4f) found = true;
    }
    EXPECT_TRUE(found);
    // Row 3 of the matrix holds the translation, so this is the copy's z: 5 in the source,
    // mirrored.
    EXPECT_NEAR(copy->world.m[3][2], -5, 1e-5);
}

TEST(ImportObj, TexturedCubeWithTwoMaterialsAndGeneratedNormals) {
    std::string obj = "mtllib cube.mtl\n";
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: i = 5 gives (1, -1, 1). OBJ counts from
    // one, so that corner is number 6 in the face table.
    for (int i = 0; i < 8; ++i) obj += "v " + std::to_string(i & 1 ? 1 : -1) + " " + std::to_string(i & 2 ? 1 : -1) + " " + std::to_string(i & 4 ? 1 : -1) + "\n";
    obj += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl red\n";
    const int faces[6][4] = {{1, 3, 7, 5}, {2, 6, 8, 4}, {1, 5, 6, 2}, {3, 4, 8, 7}, {1, 2, 4, 3}, {5, 7, 8, 6}};
    for (int f = 0; f < 6; ++f) {
        // Just the last face, the one at z = 1, is glass; the five before it stay red.
        if (f == 5) obj += "usemtl glass\n";
        obj += "f";
        // The table lists corners so that each face winds inwards; writing them backwards makes it
        // face outwards. The first face becomes 5/4 7/3 3/2 1/1. No normals are written, so the
        // importer has to derive them from this winding.
        for (int k = 3; k >= 0; --k) obj += " " + std::to_string(faces[f][k]) + "/" + std::to_string(k + 1);
        obj += "\n";
    }
    const std::string mtl =
        "newmtl red\nKd 0.8 0.1 0.1\nKa 0.2 0.2 0.2\nKs 0.5 0.5 0.5\nNs 40\nmap_Kd textures\\wood.png\n"
        "newmtl glass\nKd 1 1 1\nd 0.25\nmap_d alpha.png\n";
    ImportOptions o;
    // The prefix replaces the directory in the file: textures\wood.png is expected as
    // tex/wood.png.
    o.texturePrefix = "tex/";
    Imported im = import({{"cube.obj", obj}, {"cube.mtl", mtl}}, o);
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.damage, "");
    const Material *red = nullptr, *glass = nullptr;
    int redIndex = -1, glassIndex = -1;
    for (std::size_t i = 0; i < im.scene->materials.size(); ++i) {
        if (im.scene->materials[i]->name == "red") red = im.scene->materials[i].get(), redIndex = static_cast<int>(i);
        if (im.scene->materials[i]->name == "glass") glass = im.scene->materials[i].get(), glassIndex = static_cast<int>(i);
    }
    ASSERT_TRUE(red && glass);
    EXPECT_NEAR(red->diffuse.r, 0.8, 1e-6);
    EXPECT_NEAR(red->diffuse.g, 0.1, 1e-6);
    EXPECT_NEAR(red->ambient.r, 0.2, 1e-6);
    EXPECT_NEAR(red->specular.b, 0.5, 1e-6);
    // Ns 40 arrives as 0.4, a hundredth of the file's value.
    EXPECT_NEAR(red->shininess, 0.4, 1e-6);
    EXPECT_EQ(red->transparency, 0);
    EXPECT_EQ(red->maps[MAP_COLOUR].name, "tex/wood.png");
    EXPECT_FALSE(red->maps[MAP_ALPHA].used);
    // The file's d is opacity, the player's value its complement: 1 - 0.25 = 0.75.
    EXPECT_NEAR(glass->transparency, 0.75, 1e-6);
    EXPECT_EQ(glass->maps[MAP_ALPHA].name, "tex/alpha.png");
    ASSERT_EQ(im.scene->meshes.size(), 1u);
    const MeshNode& cube = *im.scene->meshes[0];
    ASSERT_EQ(cube.groups.size(), 2u);
    std::vector<int> materials{cube.groups[0].material, cube.groups[1].material};
    // Sorted on both sides, because neither the order of the groups nor that of the materials is
    // part of the test.
    std::sort(materials.begin(), materials.end());
    EXPECT_EQ(materials, (std::vector<int>{std::min(redIndex, glassIndex), std::max(redIndex, glassIndex)}));
    std::size_t triangles = 0;
    for (const FaceGroup& group : cube.groups) triangles += group.indices.size() / 3;
    // Six square faces, each split in two.
    EXPECT_EQ(triangles, 12u);
    for (const MeshVertex& v : cube.vertices) {
        EXPECT_NEAR(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z, 1, 1e-4);
        // The cube is centred on the origin, so an outward normal has a positive dot product with
        // its own vertex position. Mirroring z without correcting the normals or the winding they
        // come from would show up here.
        EXPECT_GT(v.normal.x * v.position.x + v.normal.y * v.position.y + v.normal.z * v.position.z, 0) << "normal points outwards";
    }
}

// The camera turned 45 degrees about y from (5, 0, 5) looks at the origin; rolled about its
// view axis by 30 degrees, the source's camera-up and camera-right points land straight up
// and right of the centre on the player's screen.
TEST(ImportGltf, TurnedAndRolledCameraKeepsUpAndRight) {
    Gltf g;
    const std::string mesh = quadMesh(g);
    // Quaternions take half angles: 22.5 for the turn of 45 degrees, 15 for the roll of 30. In the
    // product the roll acts first, about the camera's own axis, and the turn second.
    const float h = 22.5f * kPi / 180, r = 15.0f * kPi / 180;
    // q = turn(y, 45) * turn(z, 30)
    const float qx = std::sin(h) * std::sin(r), qy = std::sin(h) * std::cos(r), qz = std::cos(h) * std::sin(r),
                qw = std::cos(h) * std::cos(r);
    const std::string q = "[" + std::to_string(qx) + "," + std::to_string(qy) + "," + std::to_string(qz) + "," + std::to_string(qw) + "]";
    Imported im = importGltf(g.json(mesh + "," + kCamera + ",\"materials\":[{}],\"nodes\":[{\"name\":\"quad\",\"mesh\":0},"
        "{\"name\":\"cam\",\"camera\":0,\"translation\":[5,0,5],\"rotation\":" + q + "}],\"scenes\":[{\"nodes\":[0,1]}],\"scene\":0"));
    ASSERT_EQ(im.error, "");
    CameraNode* cam = im.scene->findCamera("cam");
    ASSERT_TRUE(cam);
    im.scene->root.animate(im.scene.get(), 0);
    // The origin is its own mirror image, so it needs no change of sign, unlike the two points
    // below.
    const D3DXVECTOR3 centre = screen(*cam, {0, 0, 0});
    EXPECT_NEAR(centre.x, 320, 0.01);
    EXPECT_NEAR(centre.y, 240, 0.01);
    // Camera up = turn(y,45) turn(z,30) (0,1,0) = (-0.5 sin45, cos30, 0.5 sin45); right likewise.
    const float s45 = std::sin(kPi / 4), c30 = std::cos(kPi / 6);
    const D3DXVECTOR3 up{-0.5f * s45, c30, 0.5f * s45}, right{c30 * s45, 0.5f, -c30 * s45};
    // The points are worked out in source space and must be mirrored before the player's camera
    // sees them.
    const D3DXVECTOR3 mirroredUp{up.x, up.y, -up.z}, mirroredRight{right.x, right.y, -right.z};
    const D3DXVECTOR3 u = screen(*cam, mirroredUp), rt = screen(*cam, mirroredRight);
    const float distance = std::sqrt(50.0f);
    EXPECT_NEAR(u.x, 320, 0.05);
    // Both points lie one unit off the view axis at depth sqrt(50) = 7.071, so each is 45.25
    // pixels from the centre: up at y = 194.75, right at x = 365.25. If the roll were lost, the up
    // point would slide half a unit left, to x = 297.4.
    EXPECT_NEAR(u.y, 240 - 240 / (0.75f * distance), 0.05);
    EXPECT_NEAR(rt.x, 320 + 320 / distance, 0.05);
    EXPECT_NEAR(rt.y, 240, 0.05);
}

TEST(ImportGltf, EachLightType) {
    Gltf g;
    const std::string mesh = quadMesh(g);
    // The sun alone states an intensity, which multiplies its colour: (1, 0.5, 0.25) * 2 = (2, 1,
    // 0.5). The others rely on glTF's default of 1, and the spot also on the default white.
    Imported im = importGltf(g.json(mesh + ",\"materials\":[{}],\"extensionsUsed\":[\"KHR_lights_punctual\"],"
        "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":["
        "{\"name\":\"sun\",\"type\":\"directional\",\"color\":[1,0.5,0.25],\"intensity\":2},"
        "{\"name\":\"bulb\",\"type\":\"point\",\"color\":[0.5,0.5,1]},"
        "{\"name\":\"spot\",\"type\":\"spot\",\"spot\":{\"innerConeAngle\":0.2,\"outerConeAngle\":0.5}}]}},"
        "\"nodes\":[{\"name\":\"quad\",\"mesh\":0},"
        "{\"name\":\"sun\",\"rotation\":" + turn(1, 0, 0, -90) + ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},"
        "{\"name\":\"bulb\",\"translation\":[1,2,3],\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}},"
        "{\"name\":\"spot\",\"translation\":[1,2,3],\"rotation\":" + turn(0, 1, 0, 90) + ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":2}}}],"
        "\"scenes\":[{\"nodes\":[0,1,2,3]}],\"scene\":0"));
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.scene->lights.size(), 3u);
    im.scene->root.animate(im.scene.get(), 0);
    struct Case {
        const char* name;
        int type;
        D3DCOLORVALUE diffuse;
        // Constant, linear and quadratic terms: the sun does not fade with distance, while bulb
        // and spot fall off with its square.
        float attenuation[3];
        D3DXVECTOR3 position, direction;  // direction for spot and directional only
        float hotspot, falloff;
    };
    // glTF measures cone angles from the axis in radians, the player across the whole cone in
    // degrees. The outer 0.5 therefore becomes 1.0 * d = 57.3 and the inner 0.2 becomes 0.4 * d =
    // 22.9.
    const float d = 180 / kPi;
    const Case cases[] = {
        {"sun", LIGHT_DIRECTIONAL, {2, 1, 0.5f, 1}, {1, 0, 0}, {0, 0, 0}, {0, -1, 0}, 0, 0},
        {"bulb", LIGHT_POINT, {0.5f, 0.5f, 1, 1}, {0, 0, 1}, {1, 2, -3}, {0, 0, 0}, 0, 0},
        // turn(y, 90) takes -z to -x.
        {"spot", LIGHT_SPOT, {1, 1, 1, 1}, {0, 0, 1}, {1, 2, -3}, {-1, 0, 0}, 0.4f * d, 1.0f * d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* l = dynamic_cast<LightNode*>(im.node(c.name));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->lightType, c.type);
        EXPECT_NEAR(l->diffuse.r, c.diffuse.r, 1e-5);
        EXPECT_NEAR(l->diffuse.b, c.diffuse.b, 1e-5);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(l->attenuation[i], c.attenuation[i], 1e-5) << i;
        // Position and direction are read from the light as handed to the device, so node
        // placement and mirroring are tested too: the bulb's z of 3 comes out as -3.
        const D3DLIGHT8 dl = l->deviceLight();
        EXPECT_NEAR(dl.Position.x, c.position.x, 1e-5);
        EXPECT_NEAR(dl.Position.z, c.position.z, 1e-5);
        // A point light shines all round; its direction in the table is a filler and is not
        // compared.
        if (c.type != LIGHT_POINT) {
            EXPECT_NEAR(dl.Direction.x, c.direction.x, 1e-5);
            EXPECT_NEAR(dl.Direction.y, c.direction.y, 1e-5);
            EXPECT_NEAR(dl.Direction.z, c.direction.z, 1e-5);
        }
        EXPECT_NEAR(l->hotspot, c.hotspot, 1e-3);
        EXPECT_NEAR(l->falloff, c.falloff, 1e-3);
    }
}

}  // namespace
}  // namespace importtest
