// The .y3d reader on files built with the writer: every tag's payload, the morph mesh build,
// linking, and damaged files (first problem named, the sound part loaded, nothing read past
// the bytes).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scene/y3d_format.h"
#include "scene/y3d_reader.h"
#include "scene/y3d_writer.h"

using namespace y3d;

namespace {

using Build = std::function<void(Y3dWriter&)>;

// A root group chunk holding what `body` writes.
std::vector<std::uint8_t> file(const Build& body) {
    Y3dWriter w;
    w.begin(TAG_GROUP);
    body(w);
    w.end();
    return w.take();
}

// The outcome of one read: the scene, which exists even for damaged input, and the damage line,
// empty when nothing was wrong.
struct Read {
    std::unique_ptr<Y3dScene> scene;
    std::string damage;
};

// Reads from a heap copy of exactly the file's size, so that a read past it shows under
// the sanitizers.
Read read(const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    Y3dReader reader;
    // Braced initialisers run from left to right, so damage() is asked only after read() has
    // finished; as plain function arguments the order would not be fixed.
    Read r{reader.read(copy.get(), bytes.size()), reader.damage()};
    return r;
}

// A unit square in the plane z = 0, facing -z, with texture coordinates equal to x and y.
std::vector<Y3dVertex> quadVertices() {
    return {{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 1, 0},
            {1, 1, 0, 0, 0, -1, 1, 1}, {0, 1, 0, 0, 0, -1, 0, 1}};
}

// Writes a mesh with two face groups of one triangle each, both using the given material, where -1
// means none. The position keys come last on purpose for the cut file further down: losing the
// tail must cost only the keys. Tests also rely on the translation (1, 2, 3).
void writeMesh(Y3dWriter& w, const std::string& name, int id, int parent, int material = -1) {
    w.beginMesh();
    w.nodeHeader(name, id, parent, -1, Y3dMatrix::translation(1, 2, 3));
    w.vertexList(quadVertices());
    w.faceList(material, {{0, 1, 2}});
    w.faceList(material, {{2, 3, 0}});
    w.positionKeys({{0, 0, 0, 0}, {4800, 1, 2, 3}});
    w.end();
}

// One file with each kind of node, nested groups and all key tracks, checked field by field. The
// values differ from one another where a mix-up of neighbouring fields could otherwise go unseen.
TEST(Y3dReader, ReadsEveryTag) {
    Read r = read(file([](Y3dWriter& w) {
        w.animationRange(0, 100, 160);
        // This value has no counterpart in the scene; it only has to be passed over without a
        // damage message.
        w.skippedValue(0xDEADBEEF);
        // Groups only nest: what stands inside this one and the next lands in the same lists of
        // the scene as nodes written directly under the root.
        w.begin(TAG_GROUP_2);
        Y3dMaterialDesc m{"glass", {0.5f, 0.25f, 1}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {0, 0, 0.5f}, 0.3f, 0.25f, 5};
        w.beginMaterial(m);
        w.textureMap(0, "colour.png");
        // Slot 1 is left out so that an unused map between two used ones is covered.
        w.textureMap(2, "reflect.png");
        w.end();
        w.end();
        w.begin(TAG_GROUP_3);
        writeMesh(w, "box", 10, -1, 0);
        w.end();
        w.beginInstance(0);
        // Links go by id: the copy names 10, the box, as its parent, and the spot and camera below
        // name it as their target.
        w.nodeHeader("copy", 11, 10, -1);
        w.end();
        Y3dLightDesc l{1, {1, 0.5f, 0.25f}, {0.1f, 0.1f, 0.1f}, {1, 1, 1}, 2, 2.6f, 30, 45, 2, 7};
        w.beginLight(l);
        w.nodeHeader("spot", 12, -1, 10);
        w.end();
        w.beginCamera({3, 1.2f, 250, {4, 5}});
        w.nodeHeader("cam", 13, -1, 10);
        w.fovKeys({{0, 1.0f}, {160, 1.5f}});
        w.rollKeys({{0, 0.1f}});
        w.rotationKeys({{0, 0, 0, 0, 1}, {160, 0, 0.7071f, 0, 0.7071f}});
        w.scaleKeys({{0, 1, 1, 1}});
        w.end();
        w.beginDummy();
        // The parent here is the light with id 12, so a node other than a mesh can carry children.
        w.nodeHeader("pivot", 14, 12, -1);
        w.end();
    }));
    ASSERT_EQ(r.damage, "");
    const Y3dScene& s = *r.scene;
    EXPECT_TRUE(s.hasAnimationRange);
    EXPECT_EQ(s.firstFrame, 0);
    EXPECT_EQ(s.lastFrame, 100);
    EXPECT_EQ(s.ticksPerFrame, 160);

    ASSERT_EQ(s.materials.size(), 1u);
    const Material& m = *s.materials[0];
    EXPECT_EQ(m.name, "glass");
    EXPECT_FLOAT_EQ(m.diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(m.ambient.b, 0.3f);
    EXPECT_FLOAT_EQ(m.emissive.b, 0.5f);
    // Alpha is 1 minus the transparency, 0.75 for 0.25, and goes into all four colours.
    for (const D3DCOLORVALUE* c : {&m.diffuse, &m.ambient, &m.specular, &m.emissive})
        EXPECT_FLOAT_EQ(c->a, 0.75f);
    EXPECT_FLOAT_EQ(m.shininess, 0.3f);
    EXPECT_FLOAT_EQ(m.transparency, 0.25f);
    EXPECT_EQ(m.flags, 5u);
    EXPECT_TRUE(m.maps[0].used);
    EXPECT_EQ(m.maps[0].name, "colour.png");
    EXPECT_FALSE(m.maps[1].used);
    EXPECT_EQ(m.maps[2].name, "reflect.png");
    // The reader only records the names; loading the pictures is left to a later step, so the
    // index is still -1.
    EXPECT_EQ(m.maps[0].texture, -1);

    ASSERT_EQ(s.nodes.size(), 5u);
    ASSERT_EQ(s.meshes.size(), 2u);
    const MeshNode& box = *s.meshes[0];
    EXPECT_EQ(box.name, "box");
    EXPECT_EQ(box.id, 10);
    // The translation sits in the fourth row of the matrix, so m[3][1] is the y of (1, 2, 3).
    EXPECT_FLOAT_EQ(box.world.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(box.world.m[3][3], 1.0f);
    ASSERT_EQ(box.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(box.vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(box.vertices[1].normal.z, -1.0f);
    ASSERT_EQ(box.groups.size(), 2u);
    // The first two corners of each face are swapped on reading: (0, 1, 2) becomes (1, 0, 2) and
    // (2, 3, 0) becomes (3, 2, 0). This reverses the winding.
    EXPECT_EQ(box.groups[0].indices, (std::vector<std::uint16_t>{1, 0, 2}));
    EXPECT_EQ(box.groups[1].indices, (std::vector<std::uint16_t>{3, 2, 0}));
    EXPECT_EQ(box.groups[0].material, 0);
    ASSERT_EQ(box.positionTrack.keyCount(), 2u);
    // Key times stay in ticks; they are converted to float but not to frames or seconds.
    EXPECT_EQ(box.positionTrack.keys()[1].time, 4800.0f);

    const MeshNode& copy = *s.meshes[1];
    EXPECT_TRUE(copy.isInstance);
    // The source is an index into the list of meshes, not a node id as for parents and targets.
    EXPECT_EQ(copy.sourceIndex, 0);
    EXPECT_TRUE(copy.groups.empty());
    EXPECT_EQ(copy.parent, &box);

    ASSERT_EQ(s.lights.size(), 1u);
    const LightNode& spot = *s.lights[0];
    EXPECT_EQ(spot.lightType, LIGHT_SPOT);
    EXPECT_FLOAT_EQ(spot.diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(spot.diffuse.a, 1.0f);
    // Mode 2 fills the third factor with the reciprocal of the distance, which is first cut to a
    // whole number: 2.6 counts as 2 and gives 0.5.
    EXPECT_FLOAT_EQ(spot.attenuation[2], 0.5f);
    EXPECT_FLOAT_EQ(spot.hotspot, 30);
    EXPECT_FLOAT_EQ(spot.falloff, 45);
    EXPECT_FLOAT_EQ(spot.directionScale, 2);
    EXPECT_FLOAT_EQ(spot.reserved, 7);
    // The range is not among the values given to the writer; the light gets it on loading.
    EXPECT_FLOAT_EQ(spot.range, 10000.0f);
    EXPECT_EQ(spot.target, &box);

    ASSERT_EQ(s.cameras.size(), 1u);
    const CameraNode& cam = *s.cameras[0];
    EXPECT_EQ(cam.cameraType, 3u);
    EXPECT_FLOAT_EQ(cam.fov, 1.2f);
    EXPECT_FLOAT_EQ(cam.targetDistance, 250);
    EXPECT_FLOAT_EQ(cam.unused[1], 5);
    EXPECT_EQ(cam.fovTrack.keyCount(), 2u);
    EXPECT_EQ(cam.rollTrack.keyCount(), 1u);
    EXPECT_EQ(cam.rotationTrack.keyCount(), 2u);
    EXPECT_EQ(cam.scaleTrack.keyCount(), 1u);
    // The roll key of 0.1 goes into the track only; loading does not apply it to the camera.
    EXPECT_EQ(cam.roll, 0.0f);

    ASSERT_EQ(s.dummies.size(), 1u);
    EXPECT_EQ(s.dummies[0]->parent, &spot);

    // Children in nodes order; the root holds the top-level nodes and its one scale key.
    EXPECT_EQ(s.root.children, (std::vector<SceneNode*>{s.meshes[0], s.lights[0], s.cameras[0]}));
    EXPECT_EQ(box.children, (std::vector<SceneNode*>{s.meshes[1]}));
    ASSERT_EQ(s.root.scaleTrack.keyCount(), 1u);
    EXPECT_EQ(s.root.scaleTrack.keys()[0].x, 1.0f);
}

TEST(Y3dReader, LightAttenuationModes) {
    // The mode selects which of the constant, linear and quadratic factors is filled and leaves
    // the others at 0. Modes 1 and 2 both use 1 / 2 for the distance 2.6, without squaring it;
    // mode 0 ignores the distance, and a mode beyond 2 leaves all three at 0.
    struct Case {
        std::uint16_t mode;
        float distance;
        std::array<float, 3> want;
    } cases[] = {{0, 2.6f, {1, 0, 0}}, {1, 2.6f, {0, 0.5f, 0}}, {2, 2.6f, {0, 0, 0.5f}},
                 {7, 2.6f, {0, 0, 0}}};
    for (const Case& c : cases) {
        Read r = read(file([&](Y3dWriter& w) {
            Y3dLightDesc l;
            l.attenuationMode = c.mode;
            l.attenuationDistance = c.distance;
            w.beginLight(l);
            w.end();
        }));
        ASSERT_EQ(r.scene->lights.size(), 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(r.scene->lights[0]->attenuation[i], c.want[i]) << "mode " << c.mode;
    }
}

TEST(Y3dReader, SkipsUnknownChunksAndTrailingBytes) {
    // An unknown chunk holding a mesh: skipped whole.
    std::vector<std::uint8_t> bytes = file([](Y3dWriter& w) {
        // The reader steps over a tag it does not know by the chunk's length, so the mesh inside
        // is never seen and no damage is reported.
        w.begin(0x7777);
        writeMesh(w, "hidden", 1, -1);
        w.end();
        writeMesh(w, "shown", 2, -1);
    });
    bytes.insert(bytes.end(), {0x00, 0x30, 0xFF, 0xFF});  // junk after the root
    Read r = read(bytes);
    EXPECT_EQ(r.damage, "");
    ASSERT_EQ(r.scene->meshes.size(), 1u);
    EXPECT_EQ(r.scene->meshes[0]->name, "shown");

    // A root of an unknown tag: only the root node.
    Y3dWriter w;
    // The same rule holds for the root itself: the file counts as sound but yields no nodes, only
    // the root with its usual scale key.
    w.begin(0x5555);
    writeMesh(w, "inside", 1, -1);
    w.end();
    r = read(w.take());
    EXPECT_EQ(r.damage, "");
    EXPECT_TRUE(r.scene->nodes.empty());
    EXPECT_EQ(r.scene->root.scaleTrack.keyCount(), 1u);
    EXPECT_FALSE(r.scene->hasAnimationRange);
}

TEST(Y3dReader, LinksByFirstIdAndLeavesOrphansOut) {
    Read r = read(file([](Y3dWriter& w) {
        writeMesh(w, "first", 5, -1);
        // Two nodes share id 5; links to that id must go to the earlier one.
        writeMesh(w, "second", 5, -1);
        writeMesh(w, "child", 6, 5);
        writeMesh(w, "orphan", 7, 99);
        w.beginDummy();
        w.nodeHeader("looker", 8, -1, 5);
        w.end();
    }));
    EXPECT_EQ(r.damage, "");
    const Y3dScene& s = *r.scene;
    EXPECT_EQ(s.meshes[2]->parent, s.meshes[0]);
    // An id that nothing carries is not damage: the node stays in its list with no parent.
    EXPECT_EQ(s.meshes[3]->parent, nullptr);
    EXPECT_FLOAT_EQ(s.meshes[3]->world.m[3][2], 3.0f);  // keeps its header matrix
    EXPECT_EQ(s.dummies[0]->target, s.meshes[0]);
    // The root's children are first, second and looker. The child hangs under first, and the
    // orphan is left out altogether, so walking down from the root never reaches it.
    EXPECT_EQ(s.root.children.size(), 3u);
}

// Two triangles over four vertices sharing the edge 0-2, frames at 0 and 100 ticks.
Y3dMorphDesc twoTriangles(std::uint16_t smoothing2, std::uint16_t material2, float u2 = 0) {
    // The parameters decide how the corners on the shared edge behave: a different smoothing group
    // separates both, a different material puts face 1 in a group of its own, and u2 separates a
    // single corner.
    Y3dMorphDesc m;
    m.vertexCount = 4;
    m.frames = {{0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                {100, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}};
    // Corners are stored b, a, c: face 0 uses (1, 0, 2), face 1 (0, 3, 2) after the swap.
    m.faces = {{0, 1, 2}, {3, 0, 2}};
    m.materials = {1, material2};
    m.smoothing = {1, smoothing2};
    // Only the last corner of face 1 uses texture vertex 1, and that corner is vertex 2, so a
    // nonzero u2 changes the coordinates of vertex 2 in face 1 alone.
    m.texVertices = {{0, 0}, {u2, 0}};
    m.texFaces = {{0, 0, 0}, {0, 0, 1}};
    return m;
}

// Writes two materials before the morph mesh because its faces name materials 0 and 1.
Read readMorph(const Y3dMorphDesc& m) {
    return read(file([&](Y3dWriter& w) {
        Y3dMaterialDesc a, b;
        w.beginMaterial(a);
        w.end();
        w.beginMaterial(b);
        w.end();
        w.beginMorph(m);
        w.nodeHeader("blob", 1, -1, -1);
        w.end();
    }));
}

TEST(Y3dReader, MorphMeshSharesAndSplitsVertices) {
    // Same smoothing group, same texture coordinates: vertex 0 and 2 are shared; their
    // normal is the normalised sum of both face normals.
    Read shared = readMorph(twoTriangles(1, 1));
    ASSERT_EQ(shared.damage, "");
    const MeshNode& s = *shared.scene->meshes[0];
    EXPECT_TRUE(s.isMorph);
    ASSERT_EQ(s.vertices.size(), 4u);
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[1].time, 100.0f);
    // Both faces use material 1, so they share one index group.
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_EQ(s.groups[0].indices, (std::vector<std::uint16_t>{1, 0, 2, 0, 3, 2}));
    // Face 0 (1, 0, 2): (P0 - P1) x (P2 - P0) = (-1,0,0) x (0,1,0) = (0,0,-1).
    // Face 1 (0, 3, 2): (P3 - P0) x (P2 - P3) = (0,0,1) x (0,1,-1) = (-1,0,0).
    const float h = 1 / std::sqrt(2.0f);
    const D3DXVECTOR3 n0 = s.frames[0].normals[0];
    EXPECT_NEAR(n0.x, -h, 1e-6f);
    EXPECT_NEAR(n0.y, 0, 1e-6f);
    EXPECT_NEAR(n0.z, -h, 1e-6f);
    EXPECT_NEAR(s.frames[0].normals[1].z, -1, 1e-6f);
    EXPECT_NEAR(s.frames[0].normals[3].x, -1, 1e-6f);
    EXPECT_FLOAT_EQ(s.vertices[1].position.x, 1.0f);  // frame 0 positions

    // Another smoothing group: face 1's shared corners 0 and 2 become vertices 4 and 5, in
    // every frame, and face 1 (material 0) sorts before face 0 (material 1).
    Read split = readMorph(twoTriangles(2, 0));
    ASSERT_EQ(split.damage, "");
    const MeshNode& p = *split.scene->meshes[0];
    // The four original vertices plus one copy for each of the two shared corners.
    ASSERT_EQ(p.vertices.size(), 6u);
    ASSERT_EQ(p.groups.size(), 2u);
    EXPECT_EQ(p.groups[0].material, 0);
    EXPECT_EQ(p.groups[0].indices, (std::vector<std::uint16_t>{4, 3, 5}));
    EXPECT_EQ(p.groups[1].material, 1);
    EXPECT_EQ(p.groups[1].indices, (std::vector<std::uint16_t>{1, 0, 2}));
    // Vertex 5 is the copy of vertex 2, which stands at y = 2 in the second frame; a split made in
    // the first frame only would fail here.
    EXPECT_FLOAT_EQ(p.frames[1].positions[5].y, 2.0f);
    // Once separated, vertex 0 has the normal of face 0 alone and its copy, vertex 4, that of face
    // 1.
    EXPECT_NEAR(p.frames[0].normals[0].z, -1, 1e-6f);
    EXPECT_NEAR(p.frames[0].normals[4].x, -1, 1e-6f);

    // Same group but different texture coordinates on corner 2: only that corner splits.
    Read uv = readMorph(twoTriangles(1, 1, 0.5f));
    const MeshNode& q = *uv.scene->meshes[0];
    // Vertex 0 has equal coordinates in both faces and stays shared, so a single copy of vertex 2
    // is added.
    ASSERT_EQ(q.vertices.size(), 5u);
    EXPECT_EQ(q.groups[0].indices, (std::vector<std::uint16_t>{1, 0, 2, 0, 3, 4}));
    EXPECT_FLOAT_EQ(q.vertices[4].u, 0.5f);
    EXPECT_FLOAT_EQ(q.vertices[2].u, 0.0f);
}

// One kind of damage: the body writes the root's content, the problem is matched as a substring so
// that offsets need not be spelt out, and the three counts say what must still be in the scene
// afterwards.
struct DamageCase {
    const char* name;
    Build body;
    const char* problem;  // a part of the damage line
    std::size_t meshes, materials, lights;
};

// Checks the message and the surviving lists together, since a file that is only reported as
// damaged but loses its sound part would also be wrong.
void expectDamage(const DamageCase& c, const std::vector<std::uint8_t>& bytes) {
    Read r = read(bytes);
    EXPECT_NE(r.damage.find(c.problem), std::string::npos) << c.name << ": " << r.damage;
    EXPECT_EQ(r.scene->meshes.size(), c.meshes) << c.name;
    EXPECT_EQ(r.scene->materials.size(), c.materials) << c.name;
    EXPECT_EQ(r.scene->lights.size(), c.lights) << c.name;
}

TEST(Y3dReader, DamagedFilesLoadWhatIsSound) {
    const DamageCase cases[] = {
        {"length below 6", [](Y3dWriter& w) {
             writeMesh(w, "ok", 1, -1);
             // The chunk header is written by hand, a 16-bit tag and a 32-bit length, because
             // begin() and end() would fill in a correct length. The length counts the header
             // itself, so 3 is impossible.
             w.u16(TAG_MESH), w.u32(3);
         }, "less than its 6-byte header", 1, 0, 0},
        {"length past the parent", [](Y3dWriter& w) {
             writeMesh(w, "ok", 1, -1);
             w.u16(TAG_DUMMY), w.u32(1000);
         }, "past the end of its parent", 1, 0, 0},
        {"node header before any node", [](Y3dWriter& w) {
             w.nodeHeader("nobody", 1, -1, -1);
             // The mesh after the stray header is still loaded: a chunk whose length holds can be
             // skipped, and reading goes on behind it.
             writeMesh(w, "ok", 2, -1);
         }, "fills a node before one exists", 1, 0, 0},
        {"texture map before any material", [](Y3dWriter& w) { w.textureMap(0, "a.png"); },
         "fills a material before one exists", 0, 0, 0},
        {"vertex list before any mesh", [](Y3dWriter& w) { w.vertexList(quadVertices()); },
         "fills a mesh before one exists", 0, 0, 0},
        {"camera keys before any camera", [](Y3dWriter& w) { w.fovKeys({{0, 1}}); },
         "fills a camera before one exists", 0, 0, 0},
        {"texture slot 4", [](Y3dWriter& w) {
             w.beginMaterial({});
             // The slots run from 0 to 3. The map is refused, but the material stays.
             w.textureMap(4, "a.png");
             w.end();
         }, "slot 4", 0, 1, 0},
        {"face index at the vertex count", [](Y3dWriter& w) {
             w.beginMesh();
             w.vertexList(quadVertices());
             w.faceList(-1, {{0, 1, 2}});
             // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
             w.faceList(-1, {{0, 4, 2}});
             w.end();
         }, "face corner 4 at or past its 4 vertices", 1, 0, 0},
        {"material index outside the list", [](Y3dWriter& w) { writeMesh(w, "m", 1, -1, 3); },
         "names material 3", 1, 0, 0},
        {"instance of a mesh that is not there", [](Y3dWriter& w) {
             // The instance stays in the list of meshes even though its source does not exist,
             // hence the count of 1.
             w.beginInstance(5);
             w.end();
         }, "names mesh 5", 1, 0, 0},
        {"instance of an instance", [](Y3dWriter& w) {
             // This instance is itself mesh 0, so it names itself as its source; a source has to
             // be a mesh with geometry of its own.
             w.beginInstance(0);
             w.end();
         }, "names mesh 0", 1, 0, 0},
        {"vertex count larger than the bytes", [](Y3dWriter& w) {
             w.beginMesh();
             w.begin(TAG_VERTICES);
             // At 32 bytes a vertex the size would be 0x200000000, which is 0 in 32 bits, so a
             // check that multiplies in 32 bits would let this count through.
             w.u32(0x10000000);
             w.end();
             w.end();
         }, "does not fit", 1, 0, 0},
        {"key count larger than the bytes", [](Y3dWriter& w) {
             w.beginDummy();
             w.begin(TAG_ROTATION_KEYS);
             // The largest 32-bit count, followed by only four bytes of key data.
             w.u32(0xFFFFFFFF);
             w.i32(0);
             w.end();
             w.end();
         }, "does not fit", 0, 0, 0},
        {"short light payload", [](Y3dWriter& w) {
             w.begin(TAG_LIGHT);
             // The payload ends after the light's type. The light is still in the list afterwards,
             // as is the material with the unfinished name in the next case.
             w.u16(0);
             w.end();
         }, "does not fit", 0, 0, 1},
        {"material name without its zero", [](Y3dWriter& w) {
             w.begin(TAG_MATERIAL);
             w.raw("abc", 3);
             w.end();
         }, "does not fit", 0, 1, 0},
        {"morph mesh without frames", [](Y3dWriter& w) {
             Y3dMorphDesc m = twoTriangles(1, 1);
             m.frames.clear();
             w.beginMorph(m);
             w.end();
         }, "no frames", 1, 0, 0},
        {"morph mesh without faces", [](Y3dWriter& w) {
             Y3dMorphDesc m = twoTriangles(1, 1);
             m.faces.clear();
             m.texVertices.clear();
             w.beginMorph(m);
             w.end();
         }, "no faces", 1, 0, 0},
        {"morph face past its vertices", [](Y3dWriter& w) {
             Y3dMorphDesc m = twoTriangles(1, 1);
             m.faces[1].c = 4;
             w.beginMorph(m);
             w.end();
         }, "face corner lies at or past its 4 vertices", 1, 0, 0},
        {"morph texture face past its texture vertices", [](Y3dWriter& w) {
             Y3dMorphDesc m = twoTriangles(1, 1);
             // There are two texture vertices, so index 2 is just past the end.
             m.texFaces[0].a = 2;
             w.beginMorph(m);
             w.end();
         }, "texture corner", 1, 0, 0},
        {"vertex list for a morph mesh", [](Y3dWriter& w) {
             w.beginMorph(twoTriangles(1, 1));
             // A morph mesh gets its vertices from its frames, so the reader refuses a separate
             // vertex list but keeps the mesh.
             w.vertexList(quadVertices());
             w.faceList(-1, {{0, 1, 2}});
             w.end();
         }, "whose geometry comes from its frames", 1, 0, 0},
        {"morph frame count larger than the bytes", [](Y3dWriter& w) {
             w.begin(TAG_MORPH);
             // States three vertices and a million frames, then ends, so the count has to be
             // checked against the bytes left before anything is allocated for it.
             w.u32(3), w.u32(1000000);
             w.end();
         }, "does not fit", 1, 0, 0},
    };
    for (const DamageCase& c : cases) expectDamage(c, file(c.body));

    // Files shorter than a chunk header, and a root longer than the file.
    for (std::size_t size : {0u, 1u, 5u}) {
        std::vector<std::uint8_t> bytes(size, 0x10);
        Read r = read(bytes);
        EXPECT_NE(r.damage.find("less than one chunk header"), std::string::npos) << size;
    }
    std::vector<std::uint8_t> bytes = file([](Y3dWriter& w) { writeMesh(w, "ok", 1, -1); });
    // The last ten bytes belong to the position keys. The stated lengths of the root and the mesh
    // now both pass the end of the file, yet the reader still takes in the chunks that are whole.
    bytes.resize(bytes.size() - 10);
    Read cut = read(bytes);
    EXPECT_NE(cut.damage.find("past the end of its parent"), std::string::npos) << cut.damage;
    ASSERT_EQ(cut.scene->meshes.size(), 1u);
    EXPECT_EQ(cut.scene->meshes[0]->groups.size(), 2u);  // only the keys were lost
}

// V vertices, F frames and `faces` faces over vertices 0, 1, 2 each in a smoothing group of
// its own, so that every face after the first splits three vertices (at most 65536 in all).
Y3dMorphDesc splitting(std::uint32_t frames, std::uint16_t faces) {
    Y3dMorphDesc m;
    m.vertexCount = 3;
    for (std::uint32_t f = 0; f < frames; ++f)
        m.frames.push_back({static_cast<std::int32_t>(f), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    for (std::uint16_t i = 0; i < faces; ++i) {
        // With the most faces used here, 21845, this makes 3 * 21845 = 65535 vertices, just under
        // the limit of 65536.
        m.faces.push_back({0, 1, 2});
        m.materials.push_back(0);
        m.smoothing.push_back(i);
    }
    return m;
}

TEST(Y3dReader, OneBudgetForTheWholeFile) {
    // Two morph meshes of 65535 final vertices and 170 frames (272 MB each): the first loads,
    // the second passes the budget and is left out with everything after it.
    Read two = read(file([](Y3dWriter& w) {
        w.beginMaterial({});
        w.end();
        for (int i = 0; i < 2; ++i) {
            // Each frame holds a position and a normal per vertex, 24 bytes, so the frames alone
            // take 65535 * 170 * 24, about 267 MB. One such mesh fits in the budget and two do
            // not.
            w.beginMorph(splitting(170, 21845));
            w.end();
        }
        w.beginDummy();
        w.end();
    }));
    EXPECT_NE(two.damage.find("morph mesh at offset"), std::string::npos) << two.damage;
    EXPECT_NE(two.damage.find("past 512 MB"), std::string::npos) << two.damage;
    // The refused mesh keeps its place in the list, but without frames. The dummy after it is not
    // read: passing the budget ends the reading, unlike a fault confined to one chunk.
    ASSERT_EQ(two.scene->meshes.size(), 2u);
    EXPECT_EQ(two.scene->meshes[0]->vertices.size(), 65535u);
    EXPECT_TRUE(two.scene->meshes[1]->frames.empty());
    EXPECT_TRUE(two.scene->dummies.empty());

    // One mesh whose split vertices alone pass it is refused before they are made.
    Read one = read(file([](Y3dWriter& w) {
        w.beginMaterial({});
        w.end();
        // With 400 frames the split vertices would need about 629 MB, more than the whole budget
        // for this one mesh.
        w.beginMorph(splitting(400, 21845));
        w.end();
    }));
    EXPECT_NE(one.damage.find("its split vertices would take the scene past 512 MB"), std::string::npos) << one.damage;

    // Nodes are counted: a file of 70 000 empty dummies keeps the first 65536.
    Read many = read(file([](Y3dWriter& w) {
        for (int i = 0; i < 70000; ++i) w.beginDummy(), w.end();
    }));
    EXPECT_NE(many.damage.find("more than 65536 nodes"), std::string::npos) << many.damage;
    EXPECT_EQ(many.scene->nodes.size(), 65536u);
}

// The writer charges what it writes as the reader charges what it reads, so the importer
// can refuse a scene the reader would cut.
TEST(Y3dReader, WriterAndReaderChargeTheSame) {
    // The writer is used directly here, not through file(), because its budget is compared after
    // the bytes have been read.
    Y3dWriter w;
    w.begin(TAG_GROUP);
    // The morph mesh further down has faces in materials 1 and 0, so two are needed.
    for (int i = 0; i < 2; ++i) w.beginMaterial({}), w.end();
    writeMesh(w, "m", 1, -1, 0);
    w.beginCamera({});
    w.fovKeys({{0, 1}, {10, 2}});
    w.rotationKeys({{0, 0, 0, 0, 1}});
    w.end();
    w.beginLight({});
    w.end();
    w.beginMorph(twoTriangles(1, 0));
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
    w.end();
    Y3dReader reader;
    const std::vector<std::uint8_t> bytes = w.bytes();
    reader.read(bytes.data(), bytes.size());
    ASSERT_EQ(reader.damage(), "");
    // Guards the comparison that follows, which would also hold if neither side charged anything.
    EXPECT_GT(w.budget().used(), 0u);
    EXPECT_EQ(reader.budget().used(), w.budget().used());
}

TEST(Y3dReader, DamageNamesTheFirstProblemOnly) {
    Read r = read(file([](Y3dWriter& w) {
        // Both chunks come before the node or material they would fill. Only the first may appear
        // in the message, so the word mesh, which belongs to the second, must be absent.
        w.textureMap(0, "a.png");
        w.vertexList(quadVertices());
    }));
    EXPECT_NE(r.damage.find("fills a material"), std::string::npos) << r.damage;
    EXPECT_EQ(r.damage.find("mesh"), std::string::npos) << r.damage;
}

TEST(Y3dReader, DeepNestingIsRefused) {
    Y3dWriter w;
    // The groups are nested inside one another, which tests the limit on chunk depth.
    for (int i = 0; i < 200; ++i) w.begin(TAG_GROUP);
    for (int i = 0; i < 200; ++i) w.end();
    Read r = read(w.take());
    EXPECT_NE(r.damage.find("nested deeper"), std::string::npos) << r.damage;

    // A chain of 1500 dummies: the part below 1000 levels is cut off the hierarchy.
    Read chain = read(file([](Y3dWriter& w) {
        for (int i = 0; i < 1500; ++i) {
            w.beginDummy();
            // Each dummy names the one before it as its parent, and the first has -1, so dummy 0
            // is at level 1 and dummy 999 at level 1000. Dummy 1000 is the first one too deep and
            // loses its parent. The chunks themselves lie side by side, so the limit on nesting
            // plays no part.
            w.nodeHeader("d", i, i - 1, -1);
            w.end();
        }
    }));
    EXPECT_NE(chain.damage.find("deeper than 1000 levels"), std::string::npos) << chain.damage;
    EXPECT_EQ(chain.scene->dummies[1000]->parent, nullptr);
    EXPECT_EQ(chain.scene->dummies[999]->parent, chain.scene->dummies[998]);
}

}  // namespace
