// The scene graph after loading: lookups by name, bounds, device buffers through the
// registry, and the materials' textures with the library's sharing rules.
#include <cmath>
#include <cstring>

#include "tests/scene/scene_fixture.h"

namespace {

using Graph = SceneFixture;

// Names match byte for byte, so a change of case or a trailing space finds nothing. Where names
// repeat, the earliest entry wins, for scenes as well as for cameras.
TEST_F(Graph, LookupsCompareBytesAndFindTheFirst) {
    Y3dScene* first = build([](Y3dWriter& w) {
        for (const char* name : {"Cam", "cam", "cam"}) {
            w.beginCamera({});
            w.nodeHeader(name, 1, -1, -1);
            w.end();
        }
    }, "room.y3d");
    // A second scene built under a name already taken gets its own object, but lookups go on
    // returning the first.
    Y3dScene* second = build([](Y3dWriter&) {}, "room.y3d");
    EXPECT_EQ(scenes_.findByName("room.y3d"), first);
    EXPECT_NE(second, first);
    EXPECT_EQ(scenes_.findByName("Room.y3d"), nullptr);
    EXPECT_EQ(scenes_.findByName("room.y3d "), nullptr);
    // Two cameras are called cam, at indices 1 and 2; the lookup must stop at index 1.
    EXPECT_EQ(first->findCamera("cam"), first->cameras[1]);
    EXPECT_EQ(first->findCamera("Cam"), first->cameras[0]);
    EXPECT_EQ(first->findCamera("CAM"), nullptr);
}

TEST_F(Graph, BoundsOfPlainInstanceAndMorphMeshes) {
    Y3dScene* s = build([](Y3dWriter& w) {
        w.beginMesh();
        w.vertexList({{1, 2, 3, 0, 0, 1, 0, 0}, {5, -2, 3, 0, 0, 1, 0, 0}, {3, 0, 9, 0, 0, 1, 0, 0}});
        w.faceList(-1, {{0, 1, 2}});
        w.end();
        w.beginInstance(0);
        w.end();
        Y3dMorphDesc m;
        m.vertexCount = 3;
        // The second frame reaches x = 4 and z = -2, which the first does not, so bounds taken
        // from frame 0 alone would fail the checks below.
        m.frames = {{0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {10, {{0, 0, 0}, {4, 0, 0}, {0, 1, -2}}}};
        m.faces = {{0, 1, 2}};
        m.materials = {0};
        m.smoothing = {0};
        // The morph faces name material 0, so a material has to exist in the scene.
        w.beginMaterial({"morph"});
        w.end();
        w.beginMorph(m);
        w.end();
    });
    const MeshNode& plain = *s->meshes[0];
    // Mean (3, 0, 5); the farthest vertex (3, 0, 9) lies 4 away, the others sqrt(4+4+4).
    EXPECT_NEAR(plain.sphereCenter.x, 3, 1e-6);
    EXPECT_NEAR(plain.sphereCenter.z, 5, 1e-6);
    EXPECT_NEAR(plain.sphereRadius, 4, 1e-5);
    // The corner index works as three bits: bit 0 picks the larger y, bit 1 the larger x and bit 2
    // the larger z. Corner 5 is thus (1, 2, 9), corner 0 the minimum and corner 7 the maximum.
    const D3DXVECTOR3 corners[8] = {{1, -2, 3}, {1, 2, 3}, {5, -2, 3}, {5, 2, 3},
                                    {1, -2, 9}, {1, 2, 9}, {5, -2, 9}, {5, 2, 9}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plain.boxCorners[i], corners[i]) << i;
    // Max corner (5, 2, 9) is sqrt(4+4+16) from the centre, min (1, -2, 3) sqrt(4+4+4).
    EXPECT_EQ(plain.farCorner, (D3DXVECTOR3{5, 2, 9}));

    // An instance has no vertices of its own and takes over the bounds of its source mesh.
    const MeshNode& instance = *s->meshes[1];
    EXPECT_EQ(instance.boxCorners[7], corners[7]);
    EXPECT_EQ(instance.sphereRadius, plain.sphereRadius);

    // Morph: the box covers every frame; the sphere is the box's centre and half diagonal.
    const MeshNode& morph = *s->meshes[2];
    // Over both frames x runs 0 to 4, y 0 to 1 and z -2 to 0, so the centre is (2, 0.5, -1) and
    // the radius sqrt(21) / 2, about 2.29.
    EXPECT_EQ(morph.boxCorners[0], (D3DXVECTOR3{0, 0, -2}));
    EXPECT_EQ(morph.boxCorners[7], (D3DXVECTOR3{4, 1, 0}));
    EXPECT_NEAR(morph.sphereCenter.x, 2, 1e-6);
    EXPECT_NEAR(morph.sphereCenter.z, -1, 1e-6);
    EXPECT_NEAR(morph.sphereRadius, std::sqrt(16.0f + 1 + 4) / 2, 1e-5);
}

TEST_F(Graph, BuffersGoThroughTheRegistryAndHoldTheData) {
    // The registry may already hold buffers, so the test measures growth from here: one vertex
    // buffer for the mesh, one index buffer for each of its two groups, and none for the instance.
    const std::size_t vb = buffers_.vertexBufferCount();
    const std::size_t ib = buffers_.indexBufferCount();
    Y3dScene* s = build([](Y3dWriter& w) {
        w.beginMesh();
        w.vertexList(squareVertices(1));
        w.faceList(-1, {{1, 0, 2}});
        w.faceList(-1, {{2, 0, 3}});
        w.end();
        w.beginInstance(0);
        w.end();
    });
    EXPECT_EQ(buffers_.vertexBufferCount(), vb + 1);
    EXPECT_EQ(buffers_.indexBufferCount(), ib + 2);
    MeshNode& mesh = *s->meshes[0];
    ASSERT_TRUE(mesh.buffersReady);
    BYTE* data = nullptr;
    ASSERT_EQ(mesh.vertexBuffer->Lock(0, 0, &data, 0), S_OK);
    EXPECT_EQ(std::memcmp(data, mesh.vertices.data(), 4 * sizeof(MeshVertex)), 0);
    mesh.vertexBuffer->Unlock();
    D3DVERTEXBUFFER_DESC desc;
    mesh.vertexBuffer->GetDesc(&desc);
    // Four vertices of 32 bytes each.
    EXPECT_EQ(desc.Size, 128u);
    EXPECT_EQ(desc.FVF, 0x112u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
    ASSERT_EQ(mesh.groups[1].indexBuffer->Lock(0, 0, &data, 0), S_OK);
    // The writer was given (2, 0, 3); loading swaps the first two corners, and the group stores
    // 16-bit indices, six bytes in all.
    const std::uint16_t want[3] = {0, 2, 3};
    EXPECT_EQ(std::memcmp(data, want, 6), 0);
    mesh.groups[1].indexBuffer->Unlock();
    // An instance counts as ready although it has no vertex buffer of its own.
    EXPECT_TRUE(s->meshes[1]->buffersReady);
    EXPECT_EQ(s->meshes[1]->vertexBuffer, nullptr);

    // Preparing again replaces the buffers instead of adding to them.
    mesh.prepareBuffers(s, buffers_, device());
    EXPECT_EQ(buffers_.vertexBufferCount(), vb + 1);
    EXPECT_EQ(buffers_.indexBufferCount(), ib + 2);

    // A device that refuses the buffer leaves the mesh undrawable, without a crash.
    control().failNext("CreateVertexBuffer", E_OUTOFMEMORY);
    mesh.prepareBuffers(s, buffers_, device());
    EXPECT_FALSE(mesh.buffersReady);
    // The buffer from the earlier preparation must not linger here, or a draw could use a pointer
    // the registry has let go.
    EXPECT_EQ(mesh.vertexBuffer, nullptr);
}

TEST_F(Graph, DeviceObjectsAreForgottenAndMadeAgain) {
    Y3dScene* s = build([](Y3dWriter& w) {
        w.beginMaterial({"plain"});
        w.textureMap(0, "blue.png");
        w.end();
        w.beginMesh();
        w.vertexList(squareVertices(1));
        w.faceList(0, squareTriangles());
        w.end();
    });
    // The registry and the texture library give up their objects first; the scene only refers to
    // them, so it must then drop its pointers and set texture indices to -1 before anything draws.
    buffers_.releaseAll();
    textures_.deleteAllTextures();
    scenes_.forgetDeviceObjects();
    const MeshNode& mesh = *s->meshes[0];
    EXPECT_FALSE(mesh.buffersReady);
    EXPECT_EQ(mesh.vertexBuffer, nullptr);
    EXPECT_EQ(mesh.groups[0].indexBuffer, nullptr);
    EXPECT_EQ(s->materials[0]->maps[0].texture, -1);
    // Everything is made again from what the scene keeps in memory: the vertices and indices, and
    // the texture names.
    scenes_.restoreDeviceObjects(buffers_, textures_, device());
    EXPECT_TRUE(mesh.buffersReady);
    EXPECT_NE(mesh.groups[0].indexBuffer, nullptr);
    // The index is looked up afresh, since a reloaded texture need not get its former one.
    EXPECT_EQ(s->materials[0]->maps[0].texture, textures_.findTexture("blue.png"));
    EXPECT_EQ(textures_.textureCount(), 1);
}

// Slot 0 holds the colour map and slot 1 the alpha map. The pair ends up as one texture in slot 0,
// and hasAlphaTexture records that the material has an alpha map.
TEST_F(Graph, TexturesFollowTheLibrarysSharingRules) {
    Y3dScene* s = build([](Y3dWriter& w) {
        w.beginMaterial({"plain"});
        w.textureMap(0, "colour.png");
        w.textureMap(2, "blue.png");
        w.end();
        // With an alpha map alone, grey.png is loaded as a texture with alpha and put in slot 0,
        // although the file names it for slot 1.
        w.beginMaterial({"alpha only"});
        w.textureMap(1, "grey.png");
        w.end();
        w.beginMaterial({"colour and alpha"});
        w.textureMap(0, "colour.png");  // already loaded without alpha: shared
        w.textureMap(1, "grey.png");
        w.end();
        w.beginMaterial({"missing"});
        w.textureMap(0, "nothere.png");
        w.textureMap(3, "colour.png");
        w.end();
    });
    const auto& m = s->materials;
    const int colour = textures_.findTexture("colour.png");
    EXPECT_EQ(m[0]->maps[0].texture, colour);
    EXPECT_EQ(m[0]->maps[2].texture, textures_.findTexture("blue.png"));
    EXPECT_FALSE(m[0]->hasAlphaTexture);
    EXPECT_EQ(m[1]->maps[0].texture, textures_.findTexture("grey.png"));
    EXPECT_EQ(textures_.textureKind(m[1]->maps[0].texture), TEXTURE_WITH_ALPHA);
    EXPECT_TRUE(m[1]->hasAlphaTexture);
    EXPECT_EQ(m[2]->maps[0].texture, colour);
    // The third material shares the texture loaded for the first, so its kind stays without alpha,
    // yet the material's own flag is still set.
    EXPECT_EQ(textures_.textureKind(colour), TEXTURE_FILE);
    EXPECT_TRUE(m[2]->hasAlphaTexture);
    EXPECT_EQ(m[3]->maps[0].texture, -1);
    // Slot 3 stays at -1 even though colour.png is already in the library.
    EXPECT_EQ(m[3]->maps[3].texture, -1);
    // The colour, blue and grey pictures are counted once each; the name that could not be loaded
    // adds nothing.
    EXPECT_EQ(textures_.textureCount(), 3);
}

}  // namespace
