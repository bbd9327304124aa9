// Scenes drawn by the player's own drawing path (demo-capture on the OpenGL device), looked
// at pixel by pixel: where a vertex lands, lit colours under each light type, fog at a known
// depth, a mesh past the far plane, blending, a morph mesh at two times, the scene time
// wrapping after its last frame, and the same picture after a device reset.
//
// Every scene has a camera at (0, 0, -10) looking at the origin with a horizontal field of
// view of 90 degrees: a point (x, y, 0) lands at screen x = 320 (1 + x / 10) and
// y = 240 (1 - (4 / 3) y / 10) on a 640 x 480 frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "scene/y3d_writer.h"
#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

constexpr float kHalfPi = 1.5707963f;

using Body = std::function<void(Y3dWriter&)>;

std::string sceneFile(std::int32_t lastFrame, const Body& body) {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    w.animationRange(0, lastFrame, 160);
    w.beginDummy();
    w.nodeHeader("origin", 1000, -1, -1);
    w.end();
    w.beginCamera({0, kHalfPi, 10, {0, 0}});
    w.nodeHeader("cam", 1001, -1, 1000);
    w.positionKeys({{0, 0, 0, -10}});
    w.end();
    body(w);
    w.end();
    const auto& b = w.bytes();
    return std::string(b.begin(), b.end());
}

// A rectangle from (x0, y0) to (x1, y1) at depth z, facing the camera.
std::vector<Y3dVertex> rectangle(float x0, float y0, float x1, float y1, float z) {
    return {{x0, y0, z, 0, 0, -1, 0, 1}, {x0, y1, z, 0, 0, -1, 0, 0},
            {x1, y1, z, 0, 0, -1, 1, 0}, {x1, y0, z, 0, 0, -1, 1, 1}};
}
const std::vector<Y3dTriangle> kRectangle = {{1, 0, 2}, {2, 0, 3}};

void mesh(Y3dWriter& w, int id, const std::vector<Y3dVertex>& v, int material) {
    w.beginMesh();
    w.nodeHeader("mesh " + std::to_string(id), id, -1, -1);
    w.vertexList(v);
    w.faceList(material, kRectangle);
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
}

// Emissive only: the colour shows unlit.
void glowing(Y3dWriter& w, Y3dRgb colour, float transparency = 0) {
    Y3dMaterialDesc m;
    m.diffuse = {0, 0, 0};
    m.emissive = colour;
    m.transparency = transparency;
    w.beginMaterial(m);
    w.end();
}

struct Capture {
    RunResult run;
    std::map<std::string, Picture> at;
};

// Runs demo-capture in a show whose script loads `scene` and draws it from show time 0
// (after `extra`, e.g. fog keys), capturing at the given times.
Capture capture(const std::string& scene, const std::vector<std::string>& times,
                const std::string& extra = "", const std::vector<std::string>& more = {}) {
    ShowFolder show;
    show.write("data/s.y3d", scene);
    show.script("setendtime(10) setclearcolor(0, 0, 0, 255) loadtexture('none.png') "
                "loady3d('s.y3d') s = layer(2, 's.y3d', 'cam', 30, 0, 1, 100) start(0, s) "
                "clear(s, 1, 1) " + extra);
    std::vector<std::string> argv{captureProgram(), "--out", (show / "out").string(), "--no-overlay"};
    for (const std::string& t : times) argv.insert(argv.end(), {"--at", t});
    argv.insert(argv.end(), more.begin(), more.end());
    Capture c{runProgram(show.path(), argv, {}, 60), {}};
    for (const std::string& t : times) c.at[t] = loadPng(show / "out" / ("at-" + t + ".png"));
    return c;
}

bool lit(std::uint32_t c) { return c != 0; }

TEST(ScenePixels, VertexLandsWhereTheCameraPutsIt) {
    Capture c = capture(sceneFile(30, [](Y3dWriter& w) {
        glowing(w, {1, 1, 1});
        mesh(w, 1, rectangle(1, 1, 3, 2, 0), 0);
    }), {"0.500"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    EXPECT_EQ(c.run.out.find("damaged"), std::string::npos) << c.run.out;
    const Picture& p = c.at["0.500"];
    ASSERT_TRUE(p.valid());
    // x: 320 * 1.1 = 352 to 320 * 1.3 = 416; y: 240 * (1 - 0.2667) = 176 to 240 * (1 - 0.1333) = 208.
    EXPECT_EQ(toString(p.bounds(lit)), toString(Box{352, 176, 416, 208}));
    EXPECT_EQ(hex(p.at(380, 190)), hex(0xFFFFFF));
}

TEST(ScenePixels, PackedShowLoadsItsSceneFromTheArchive) {
    const std::string scene = sceneFile(30, [](Y3dWriter& w) {
        glowing(w, {1, 1, 1});
        mesh(w, 1, rectangle(1, 1, 3, 2, 0), 0);
    });
    const std::string script =
        "setendtime(10) setclearcolor(0, 0, 0, 255) loady3d('s.y3d') loady3d('none.y3d') "
        "s = layer(2, 's.y3d', 'cam') start(0, s) clear(s, 1, 1)\n";
    ShowFolder show;
    show.write("demo.ini", "packed 1\n");
    ASSERT_TRUE(show.archive({{"script.lua", script}, {"s.y3d", scene}}, DEMO_TEST_DEFAULT_PASSWORD));
    const RunResult r = show.capture("--at 0.5 --no-overlay");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Failed to unpack none.y3d\n"), std::string::npos) << r.out;
    const Picture p = loadPng(show / "out/at-0.500.png");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(toString(p.bounds(lit)), toString(Box{352, 176, 416, 208}));
}

// Inside a capture texture of any size the scene is drawn with a depth buffer of the
// texture's own size: a near red square listed before a far green one stays in front. The
// texture is shown over the whole screen, so its middle lands on the screen's.
TEST(ScenePixels, DepthTestInsideCapturesOfEverySize) {
    const std::string scene = sceneFile(30, [](Y3dWriter& w) {
        glowing(w, {1, 0, 0});
        glowing(w, {0, 1, 0});
        mesh(w, 1, rectangle(-2, -2, 2, 2, 0), 0);  // near, drawn first
        mesh(w, 2, rectangle(-4, -4, 4, 4, 5), 1);  // far, drawn over it without depth
    });
    for (const char* size : {"256, 256", "512, 512", "640, 480", "1024, 1024"}) {
        SCOPED_TRACE(size);
        ShowFolder show;
        show.write("data/s.y3d", scene);
        show.script(std::string("setendtime(10) setclearcolor(0, 0, 0, 255) loady3d('s.y3d') "
                                "createcapturetexture('cap', ") + size + ") "
                    "b = layer(3, 'cap', 0) start(0, b) "
                    "s = layer(2, 's.y3d', 'cam') start(0, s) clear(s, 1, 1) "
                    "e = layer(3, 'cap', 1) start(0, e) "
                    "i = layer(0, 'cap', 2, 1, 0) start(0, i) setimagescale(0, i, 4, 4)\n");
        const RunResult r = show.capture("--at 0.5 --no-overlay");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture p = loadPng(show / "out/at-0.500.png");
        ASSERT_TRUE(p.valid());
        EXPECT_EQ(hex(p.at(320, 240)), hex(0xFF0000));
    }
}

TEST(ScenePixels, LitColourUnderEachLightType) {
    struct Case {
        const char* name;
        Y3dLightDesc light;
        bool aimed;  // at the origin (else it shines along its local -y: turned to +z)
        std::uint32_t want;
    };
    auto light = [](std::uint16_t type, Y3dRgb colour, std::uint16_t mode, float distance,
                    float hotspot = 0, float falloff = 0) {
        Y3dLightDesc l;
        l.type = type;
        l.diffuse = colour;
        l.specular = {0, 0, 0};
        l.attenuationMode = mode;
        l.attenuationDistance = distance;
        l.hotspot = hotspot;
        l.falloff = falloff;
        return l;
    };
    // The square's corners (+-1, +-1, 0) are sqrt(27) from a light at (0, 0, -5), at an
    // angle whose cosine is 5 / sqrt(27) = 0.9623 to the normal; all four corners are lit
    // alike, so the square is one colour.
    const Case cases[] = {
        // N.L = 1 everywhere.
        {"directional", light(2, {0.5f, 0.25f, 1.0f}, 0, 1), true, 0x8040FF},
        // Linear attenuation 1.3 / 6.5 = 0.2: 1 / (0.2 sqrt(27)) = 0.9623, times N.L.
        {"point, linear", light(0, {1, 1, 1}, 1, 6.5f), true, 0xECECEC},
        // Quadratic 1.3 / 35.1 = 1 / 27: attenuation 1, times N.L.
        {"point, quadratic", light(0, {1, 0.5f, 0}, 2, 35.1f), true, 0xF57B00},
        // Corners 15.8 degrees off the axis: inside a 40 degree hot spot ...
        {"spot, inside", light(1, {1, 1, 1}, 0, 1, 40, 60), true, 0xF5F5F5},
        // ... between hot spot and fall-off (the device's fall-off exponent is 0) ...
        {"spot, edge", light(1, {1, 1, 1}, 0, 1, 20, 40), true, 0xF5F5F5},
        // ... and outside a 20 degree cone.
        {"spot, outside", light(1, {1, 1, 1}, 0, 1, 10, 20), true, 0x000000},
        // No target: along its local -y axis, here turned to +z (a quarter turn about x).
        {"directional, untargeted", light(2, {1, 1, 1}, 0, 1), false, 0xFFFFFF},
    };
    for (const Case& k : cases) {
        Capture c = capture(sceneFile(30, [&](Y3dWriter& w) {
            Y3dMaterialDesc m;
            m.diffuse = {1, 1, 1};
            m.specular = {0, 0, 0};
            w.beginMaterial(m);
            w.end();
            mesh(w, 1, rectangle(-1, -1, 1, 1, 0), 0);
            w.beginLight(k.light);
            w.nodeHeader("light", 2, -1, k.aimed ? 1000 : -1);
            w.positionKeys({{0, 0, 0, -5}});
            if (!k.aimed) w.rotationKeys({{0, -0.7071068f, 0, 0, 0.7071068f}});
            w.scaleKeys({{0, 1, 1, 1}});
            w.end();
        }), {"0.500"});
        ASSERT_EQ(c.run.exitCode, 0) << k.name << c.run.err;
        const Picture& p = c.at["0.500"];
        ASSERT_TRUE(p.valid()) << k.name;
        for (auto [x, y] : {std::pair{320, 240}, {300, 225}, {340, 255}})
            EXPECT_TRUE(near(p.at(x, y), k.want, 3)) << k.name << " at " << x << "," << y << ": "
                                                      << hex(p.at(x, y)) << " want " << hex(k.want);
    }
}

TEST(ScenePixels, FogAtAKnownDepthAndAMeshPastTheFarPlane) {
    // Depth 10 between fog start 5 and end 15: half the colour, half the fog's red.
    Capture c = capture(sceneFile(30, [](Y3dWriter& w) {
        glowing(w, {1, 1, 1});
        mesh(w, 1, rectangle(-1, -1, 1, 1, 0), 0);
        mesh(w, 2, rectangle(2, -1, 4, 1, 200), 0);  // beyond the far plane at 100
    }), {"0.500"}, "setfogdensity(0, s, 1) setfogstart(0, s, 5) setfogend(0, s, 15) "
                   "setfogcolor(0, s, 1, 0, 0, 1)");
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    const Picture& p = c.at["0.500"];
    ASSERT_TRUE(p.valid());
    EXPECT_TRUE(near(p.at(320, 240), 0xFF8080, 3)) << hex(p.at(320, 240));
    EXPECT_EQ(toString(p.bounds(lit)), toString(Box{288, 208, 352, 272}));
}

TEST(ScenePixels, TransparentMaterialBlendsOverWhatIsBehind) {
    Capture c = capture(sceneFile(30, [](Y3dWriter& w) {
        glowing(w, {1, 0, 0}, 0.5f);  // listed first, drawn in the second pass
        glowing(w, {0, 0, 1});
        mesh(w, 1, rectangle(-1, -1, 1, 1, 0), 0);
        mesh(w, 2, rectangle(-2, -2, 2, 2, 5), 1);
    }), {"0.500"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    const Picture& p = c.at["0.500"];
    ASSERT_TRUE(p.valid());
    EXPECT_TRUE(near(p.at(320, 240), 0x800080, 3)) << hex(p.at(320, 240));
    EXPECT_EQ(hex(p.at(320, 200)), hex(0x0000FF));  // blue alone around it
}

TEST(ScenePixels, AdditiveAndTwoSidedMaterials) {
    Capture c = capture(sceneFile(30, [](Y3dWriter& w) {
        Y3dMaterialDesc add;
        add.diffuse = {0, 0, 0};
        add.emissive = {1, 0, 0};
        add.flags = 1;  // additive
        w.beginMaterial(add);
        w.end();
        glowing(w, {0, 0, 1});
        Y3dMaterialDesc both;
        both.diffuse = {0, 0, 0};
        both.emissive = {0, 1, 0};
        both.flags = 4;  // two-sided
        w.beginMaterial(both);
        w.end();
        glowing(w, {1, 1, 0});
        mesh(w, 1, rectangle(-1, -1, 1, 1, 0), 0);
        mesh(w, 2, rectangle(-2, -2, 2, 2, 5), 1);
        // Seen from behind: the corners of these two run counter-clockwise on screen.
        auto back = [](float x0, float x1) {
            std::vector<Y3dVertex> v = rectangle(x0, -1, x1, 1, 0);
            std::swap(v[1], v[3]);
            return v;
        };
        mesh(w, 3, back(-4, -3), 2);  // two-sided: shown
        mesh(w, 4, back(3, 4), 3);    // one-sided: culled
    }), {"0.500"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    const Picture& p = c.at["0.500"];
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(hex(p.at(320, 240)), hex(0xFF00FF));  // red added onto blue
    EXPECT_EQ(hex(p.at(320 - 112, 240)), hex(0x00FF00));  // x = -3.5
    EXPECT_EQ(hex(p.at(320 + 112, 240)), hex(0x000000));  // x = 3.5
}

TEST(ScenePixels, ReflectionMapFollowsTheCameraSpaceReflectionVector) {
    // Red rises with u, green with v over a 256 x 256 reflection map.
    ShowFolder show;
    ASSERT_TRUE(show.png("data/ramp.png", 256, 256, [](int x, int y) {
        return 0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8;
    }));
    show.write("data/s.y3d", sceneFile(30, [](Y3dWriter& w) {
        Y3dMaterialDesc m;
        m.diffuse = {0, 0, 0};
        m.specular = {0, 0, 0};
        w.beginMaterial(m);
        w.textureMap(2, "ramp.png");
        w.end();
        mesh(w, 1, rectangle(-5, -3.75f, 5, 3.75f, 0), 0);
    }));
    show.script("setendtime(10) loady3d('s.y3d') s = layer(2, 's.y3d', 'cam') start(0, s) clear(s, 1, 1)");
    RunResult r = show.capture("--at 0.5 --no-overlay");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = loadPng(show / "out/at-0.500.png");
    ASSERT_TRUE(p.valid());
    // At a vertex (x, y, 0), 10 in front of the eye: u = normalise(x, y, 10), the normal
    // (0, 0, -1), R = (u.x, u.y, -u.z); the texture matrix gives s = 0.4 R.x + 0.5 and
    // t = -0.4 R.y - 0.5, wrapped into 0..1.
    struct Corner {
        int px, py;
        float x, y;
    } corners[] = {{478, 122, 5, 3.75f}, {162, 122, -5, 3.75f}, {478, 357, 5, -3.75f}};
    for (const Corner& k : corners) {
        const float len = std::sqrt(k.x * k.x + k.y * k.y + 100);
        const float s = 0.4f * k.x / len + 0.5f;
        float t = -0.4f * k.y / len - 0.5f;
        t -= std::floor(t);
        const std::uint32_t got = p.at(k.px, k.py);
        EXPECT_NEAR(int(got >> 16 & 0xFF), s * 256 - 0.5f, 6) << k.x << "," << k.y << ": " << hex(got);
        EXPECT_NEAR(int(got >> 8 & 0xFF), t * 256 - 0.5f, 6) << k.x << "," << k.y << ": " << hex(got);
    }
}

TEST(ScenePixels, SpecularHighlightFollowsThePower) {
    // A directional light along +z (from the eye's side), specular only. At the corners
    // (+-1, +-1, 0), 10 in front of the eye, H = normalise((-+0.099, -+0.099, -0.990) +
    // (0, 0, -1)) and N.H = 0.99754: power 10 gives 0.9757, power 100 gives 0.7816, the
    // same at every corner.
    for (auto [shininess, want] : {std::pair{0.1f, 0xF9F9F9u}, {1.0f, 0xC7C7C7u}}) {
        Capture c = capture(sceneFile(30, [&](Y3dWriter& w) {
            Y3dMaterialDesc m;
            m.diffuse = {0, 0, 0};
            m.specular = {1, 1, 1};
            m.shininess = shininess;
            w.beginMaterial(m);
            w.end();
            mesh(w, 1, rectangle(-1, -1, 1, 1, 0), 0);
            Y3dLightDesc l;
            l.type = 2;
            l.diffuse = {0, 0, 0};
            l.specular = {1, 1, 1};
            w.beginLight(l);
            w.nodeHeader("sun", 2, -1, 1000);
            w.positionKeys({{0, 0, 0, -10}});
            w.end();
        }), {"0.500"});
        ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
        const Picture& p = c.at["0.500"];
        ASSERT_TRUE(p.valid());
        EXPECT_TRUE(near(p.at(320, 240), want, 3)) << shininess << ": " << hex(p.at(320, 240));
    }
}

TEST(ScenePixels, AlphaMapTestsThenBlends) {
    // White with an alpha map of 5 on the left half and 200 on the right, over blue: the
    // left fails the alpha test (reference 8) and leaves the blue untouched; the right
    // blends.
    ShowFolder show;
    ASSERT_TRUE(show.png("data/white.png", 64, 64, 0xFFFFFFFFu));
    ASSERT_TRUE(show.png("data/mask.png", 64, 64, [](int x, int) {
        return x < 32 ? 0xFF050505u : 0xFFC8C8C8u;
    }));
    show.write("data/s.y3d", sceneFile(30, [](Y3dWriter& w) {
        Y3dMaterialDesc m;
        m.diffuse = {0, 0, 0};
        m.emissive = {1, 1, 1};
        w.beginMaterial(m);
        w.textureMap(0, "white.png");
        w.textureMap(1, "mask.png");
        w.end();
        glowing(w, {0, 0, 1});
        mesh(w, 1, rectangle(-2, -2, 2, 2, 0), 0);
        mesh(w, 2, rectangle(-3, -3, 3, 3, 5), 1);
    }));
    show.script("setendtime(10) loady3d('s.y3d') s = layer(2, 's.y3d', 'cam') start(0, s) clear(s, 1, 1)");
    RunResult r = show.capture("--at 0.5 --no-overlay");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture p = loadPng(show / "out/at-0.500.png");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(hex(p.at(320 - 32, 240)), hex(0x0000FF));  // x = -1
    EXPECT_TRUE(near(p.at(320 + 32, 240), 0xC8C8FF, 3)) << hex(p.at(352, 240));  // x = 1
}

// A morph rectangle whose right edge moves from x = 2 (frame 0) to 3 (frame 30); the scene
// loops after 30 frames (one second at 30 frames per second).
std::string morphScene() {
    return sceneFile(30, [](Y3dWriter& w) {
        glowing(w, {1, 1, 1});
        Y3dMorphDesc m;
        m.vertexCount = 4;
        m.frames = {{0, {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}}},
                    {30 * 160, {{1, 0, 0}, {1, 1, 0}, {3, 1, 0}, {3, 0, 0}}}};
        m.faces = kRectangle;
        m.materials = {0, 0};
        m.smoothing = {1, 1};
        w.beginMorph(m);
        w.nodeHeader("morph", 1, -1, -1);
        w.scaleKeys({{0, 1, 1, 1}});
        w.end();
    });
}

int rightEdge(const Picture& p) { return p.bounds(lit).x1; }

TEST(ScenePixels, MorphShapeAtTwoTimesAndTheLoopAfterTheLastFrame) {
    Capture c = capture(morphScene(), {"0.000", "0.500", "1.500", "1.900"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    for (const auto& [t, p] : c.at) ASSERT_TRUE(p.valid()) << t;
    EXPECT_EQ(rightEdge(c.at["0.000"]), 384);  // x = 2
    EXPECT_EQ(rightEdge(c.at["0.500"]), 400);  // x = 2.5
    EXPECT_EQ(rightEdge(c.at["1.500"]), 400);  // 45 frames: 15 after the loop
    EXPECT_EQ(rightEdge(c.at["1.900"]), 413);  // 57 frames: 27, x = 2.9 -> 412.8
    EXPECT_EQ(c.at["1.500"].px, c.at["0.500"].px);
}

TEST(ScenePixels, SamePictureAfterADeviceReset) {
    Capture plain = capture(morphScene(), {"0.500", "0.700"});
    Capture reset = capture(morphScene(), {"0.500", "0.700"}, "", {"--reset-at", "0.6"});
    ASSERT_EQ(reset.run.exitCode, 0) << reset.run.err;
    for (const char* t : {"0.500", "0.700"}) {
        ASSERT_TRUE(reset.at[t].valid()) << t;
        EXPECT_EQ(reset.at[t].px, plain.at[t].px) << t;
    }
    EXPECT_NE(reset.at["0.700"].px, reset.at["0.500"].px);
}

}  // namespace
}  // namespace player
