// y3d-import as a user runs it: exit codes, messages for files it cannot use, --report and
// --textures, and imported scenes drawn by demo-capture: a vertex on the pixel the source's
// camera gives, the back side left out, and a turning node at three show times.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/import/gltf_fixture.h"

#include <map>
#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace importtest {
namespace {

using player::RunResult;
using player::runProgram;
namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

std::string tool() { return std::string(DEMO_BIN_DIR) + "/y3d-import"; }

// `args` is taken by value so that the program's path can go in front as the first argument. File
// names in it are relative to `dir`, the show folder in which the tests write their input and look
// for the results.
RunResult run(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), tool());
    return runProgram(dir, args, {}, 30);
}

// A camera at (0, 0, 10) looking down -z, 90 degrees across the 4:3 frame, and emissive
// white material 0.
const std::string kCameraAndGlow =
    "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1.2870022,\"aspectRatio\":1.3333333,"
    "\"znear\":0.1,\"zfar\":100}}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0,0,0,1]},"
    "\"emissiveFactor\":[1,1,1]}]";

// Three outcomes are kept apart: exit 1 with a message for a file that cannot be used, exit 2 with
// the usage on standard error for a wrong command line, and exit 0 with the usage on standard
// output for --help.
TEST(Y3dImportTool, BadInputAndUsage) {
    player::ShowFolder show;
    const fs::path dir = show.path();
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Builds a glTF file with one mesh from the given positions and indices. A `count` other than
    // 0 makes an accessor claim that many elements while the data stays as small as before.
    auto file = [](const std::vector<float>& positions, const std::vector<std::uint16_t>& indices, unsigned count = 0,
                   const std::string& more = "") {
        Gltf g;
        const int p = g.floats(positions, "VEC3");
        const int i = g.indices(indices);
        std::string json = g.json("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) +
                                  "},\"indices\":" + std::to_string(i) + "}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0" + more);
        if (count) {
            // Three positions give the search text "count":3, and only its first occurrence is
            // replaced. The text has to match the way Gltf writes counts, without a space, because
            // replace throws when find has no match.
            const std::string from = "\"count\":" + std::to_string(positions.size() / 3);
            json.replace(json.find(from), from.size(), "\"count\":" + std::to_string(count));
        }
        return json;
    };
    const float nan = std::nanf("");
    Gltf none;
    // Both "past" files have three vertices and a triangle that names one beyond them: index 7
    // counted from 0, and 9 counted from 1. Where the expected message is just "cannot", the check
    // of the message's beginning below already covers it.
    const Case cases[] = {
        {"garbage.gltf", "this is not a scene", "cannot read"},
        {"garbage.obj", "v 1 2\nf 7 8 9 10 q\n", "cannot"},
        {"empty.gltf", none.json("\"nodes\":[{\"name\":\"n\"}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0"), "no meshes"},
        {"past.gltf", file({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 7}), "cannot"},
        {"past.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "cannot"},
        {"nan.gltf", file({0, 0, 0, nan, 0, 0, 0, 1, 0}, {0, 1, 2}), "not a number"},
        {"huge.gltf", file({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, 1000000000u), "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show.write(c.name, c.text);
        const RunResult r = run(dir, {c.name, "out.y3d"});
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // rfind with position 0 can match only at the start, so this asks for the beginning of the
        // message and not for the words somewhere in it.
        EXPECT_EQ(r.err.rfind("y3d-import: cannot ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A file that does not exist is an input error, exit 1, since the command line itself is in
    // order.
    EXPECT_EQ(run(dir, {"missing.gltf", "out.y3d"}).exitCode, 1);
    // No file, too few and too many names, values that are no number or out of range, an unknown
    // option, and an option without its value. The test writes no files under these names, so exit
    // 2 instead of 1 shows that the command line is judged first. The first element is spelled out
    // as a vector because the type of the whole list is deduced from it.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{}, {"a.gltf"}, {"a", "b", "c"}, {"--fps", "x", "a", "b"}, {"--fps", "0", "a", "b"},
          {"--scale", "-1", "a", "b"}, {"--what", "a", "b"}, {"a", "b", "--fps"}}) {
        const RunResult r = run(dir, bad);
        EXPECT_EQ(r.exitCode, 2) << bad.size();
        EXPECT_NE(r.err.find("usage: y3d-import"), std::string::npos);
    }
    const RunResult help = run(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: y3d-import", 0), 0u) << help.out;
}

// A white quad from (-1, -1) to (1, 1) moved by (0.5, 0.25, -2) facing the camera, and a
// second one turned away from it at (-4, 0, 0), which the player must not draw.
std::string cameraScene() {
    Gltf g;
    const int p = g.floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", true);
    // Both meshes share the four positions and differ only in the order of the corners. The first
    // list runs counter-clockwise seen from +z, where the camera stands; the second runs
    // clockwise, so its face points to -z.
    const int front = g.indices({0, 1, 2, 0, 2, 3}), back = g.indices({0, 2, 1, 0, 3, 2});
    auto prim = [&](int i) {
        return "{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) + "},\"indices\":" + std::to_string(i) + ",\"material\":0}]}";
    };
    return g.json("\"meshes\":[" + prim(front) + "," + prim(back) + "]," + kCameraAndGlow +
                  ",\"nodes\":[{\"name\":\"quad\",\"mesh\":0,\"translation\":[0.5,0.25,-2]},"
                  "{\"name\":\"away\",\"mesh\":1,\"translation\":[-4,0,0]},"
                  "{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10]}],\"scenes\":[{\"nodes\":[0,1,2]}],\"scene\":0");
}

// An arm turning about z (0, 150, 300, 450 degrees at 0..3 s) holding a small quad at x = 3:
// as the arm's child, or (`skinned`) as a mesh of its own at x = 3 whose one bone is the arm.
std::string armScene(bool skinned = false) {
    Gltf g;
    // The skinned quad has the offset in its vertices, x from 2.8 to 3.2, because its node carries
    // no translation. The other one is built around 0 and moved by its node, so both are at the
    // same place at rest.
    const float x = skinned ? 3.0f : 0.0f;
    const int p = g.floats({x - 0.2f, -0.2f, 0, x + 0.2f, -0.2f, 0, x + 0.2f, 0.2f, 0, x - 0.2f, 0.2f, 0}, "VEC3", true);
    const int i = g.indices({0, 1, 2, 0, 2, 3});
    const int times = g.floats({0, 1, 2, 3}, "SCALAR");
    std::vector<float> q;
    // A quaternion holds half the angle, hence 360 and not 180: 150 degrees give (0, 0, sin 75,
    // cos 75). Neighbouring keys are 150 degrees apart, below 180, so the shorter way between them
    // is also the intended direction, and the turn goes on past a full circle.
    for (float deg : {0.0f, 150.0f, 300.0f, 450.0f}) q.insert(q.end(), {0, 0, std::sin(deg * kPi / 360), std::cos(deg * kPi / 360)});
    const int rot = g.floats(q, "VEC4");
    int bind = -1;  // the library cannot read a skin without inverse bind matrices
    std::string skin, box = "{\"name\":\"box\",\"mesh\":0,\"translation\":[3,0,0]}", arm = "{\"name\":\"arm\",\"children\":[1]}";
    if (skinned) {
        // Four joint numbers for each of the four vertices, all 0, the first joint of the skin.
        // The weights below give the first of the four everything, so the quad follows the arm
        // rigidly.
        const int joints = g.shorts(std::vector<std::uint16_t>(16, 0), "VEC4");
        const int weights = g.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
        // The identity is right here because the arm stands unturned at the origin in its rest
        // position.
        bind = g.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
        skin = ",\"JOINTS_0\":" + std::to_string(joints) + ",\"WEIGHTS_0\":" + std::to_string(weights);
        // The arm gives up its child: the quad is now moved by the bone alone and becomes a root
        // node in the scene list below.
        box = "{\"name\":\"box\",\"mesh\":0,\"skin\":0}", arm = "{\"name\":\"arm\"}";
    }
    // The node order is arm 0, box 1, camera 2 in both forms, so the animation can target node 0
    // and the skin can name joint 0. The scene lists node 1 only for the skin, since otherwise it
    // is already the arm's child.
    return g.json("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) + skin + "},\"indices\":" +
                  std::to_string(i) + ",\"material\":0}]}]," + kCameraAndGlow + (skinned ? ",\"skins\":[{\"joints\":[0],\"inverseBindMatrices\":" + std::to_string(bind) + "}]" : "") +
                  ",\"nodes\":[" + arm + "," + box + ",{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10]}],"
                  "\"scenes\":[{\"nodes\":[0,2" + (skinned ? ",1" : "") + "]}],\"scene\":0,"
                  "\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(times) + ",\"output\":" + std::to_string(rot) +
                  "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}}]}]");
}

// The library's glTF reader crashes on a skin without inverse bind matrices (which glTF
// allows): still a message and exit 1.
TEST(Y3dImportTool, FileTheLibraryFailsOn) {
    player::ShowFolder show;
    std::string text = armScene(true);
    // Cuts from the comma up to the brace that closes the skin, leaving {"joints":[0]}, which is
    // still well-formed JSON. The assertion guards the erase, which would throw if the text were
    // not found.
    const std::size_t at = text.find(",\"inverseBindMatrices\":");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find('}', at) - at);
    show.write("skin.gltf", text);
    const RunResult r = run(show.path(), {"skin.gltf", "out.y3d"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("y3d-import: cannot read skin.gltf: ", 0), 0u) << r.err;
}

// Files on which the import library loops or allocates without end, stopped by small
// limits; a sound file still imports under the same limits.
TEST(Y3dImportTool, TimeAndMemoryLimitsStopTheImportLibrary) {
    player::ShowFolder show;
    const std::string ply = "ply\nformat ascii 1.0\n";
    // The header stops before end_header, so its end never comes.
    show.write("header.ply", ply);
    // The face announces 2147483648 corners, and only three indices follow.
    show.write("corners.ply", ply + "element vertex 3\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
                                    "property list uint int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n2147483648 0 1 2\n");
    std::string glb = "glTF";
    const std::string json = "{\"asset\":{\"version\":\"2.0\"}}  ";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) glb += static_cast<char>(v >> (8 * i) & 0xFF); };
    // The fields after the magic are the version, the file's length, the length of the first chunk
    // and its type, lowest byte first. The file's length is honest, 12 bytes of header and 8 of
    // chunk header plus the text; the chunk claims almost 4 GiB, far above the memory limit used
    // below.
    u32(2), u32(static_cast<std::uint32_t>(20 + json.size())), u32(0xFFFFFFF0u), u32(0x4E4F534A);
    show.write("chunk.glb", glb + json);
    // A complete small document whose only triangle has "inf" where its third vertex index
    // belongs.
    show.write("inf.dae",
               "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
               "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0"
               "</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
               "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
               "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"1\">"
               "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 inf</p></triangles></mesh></geometry>"
               "</library_geometries><library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\"/>"
               "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>");
    show.write("fine.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    struct Case {
        const char* file;
        const char* seconds;
        const char* message;  // after "y3d-import: FILE: "
    };
    // Each case is to meet one particular limit. The header case gets half a second; the others
    // get 20 s, so that the memory limit is reached well before the time runs out. The comparison
    // of the whole error text below tells which of the two stopped the run.
    for (const Case& c : {Case{"header.ply", "0.5", "the import library gave up after 0.5 s\n"},
                          Case{"corners.ply", "20", "the import library needed more than 1.5 GB\n"},
                          Case{"chunk.glb", "20", "the import library needed more than 1.5 GB\n"},
                          Case{"inf.dae", "20", "the import library needed more than 1.5 GB\n"}}) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"--time-limit", c.seconds, "--memory-limit", "1.5"};
        args.insert(args.end(), {c.file, "out.y3d"});
        const RunResult r = run(show.path(), args);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, std::string("y3d-import: ") + c.file + ": " + c.message);
    }
    // The tightest values of both limits together, on a plain triangle: the limits themselves must
    // not get in the way of an ordinary import.
    const RunResult fine = run(show.path(), {"--time-limit", "0.5", "--memory-limit", "1.5", "fine.obj", "out.y3d"});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    // A limit of 0 does not mean "no limit" but is a usage error, although the file named is a
    // good one.
    for (const char* bad : {"--time-limit", "--memory-limit"})
        EXPECT_EQ(run(show.path(), {bad, "0", "fine.obj", "out.y3d"}).exitCode, 2) << bad;
}

// The results of both programs, and the pictures by show time, keyed by the same text that was
// given to --at.
struct Captured {
    RunResult import, capture;
    std::map<std::string, player::Picture> at;
};

// Imports the scene into the show's data folder, writes a script that shows it through the camera
// named "cam", and captures a picture at each time. Every scene passed in therefore needs a camera
// node of that name. Nothing is checked here: the callers must look at both exit codes before they
// trust the pictures.
Captured importAndCapture(const std::string& gltf, const std::vector<std::string>& times) {
    player::ShowFolder show;
    show.write("scene.gltf", gltf);
    Captured c;
    c.import = run(show.path(), {"scene.gltf", "data/s.y3d"});
    show.script("setendtime(10) setclearcolor(0, 0, 0, 255) loady3d('s.y3d') "
                "s = layer(2, 's.y3d', 'cam', 30, 0, 1, 100) start(0, s) clear(s, 1, 1)");
    std::vector<std::string> argv{player::captureProgram(), "--out", (show / "out").string(), "--no-overlay"};
    for (const std::string& t : times) argv.insert(argv.end(), {"--at", t});
    c.capture = runProgram(show.path(), argv, {}, 60);
    // The time's text is also part of the picture's file name, so it has to be spelled as
    // demo-capture writes it; the callers use three decimals, such as "0.500". The pictures are
    // loaded while the show folder is still in scope.
    for (const std::string& t : times) c.at[t] = player::loadPng(show / "out" / ("at-" + t + ".png"));
    return c;
}

// Works because the script clears to black and the scenes measured with it glow white, so any
// value other than 0 belongs to a drawn face.
bool lit(std::uint32_t c) { return c != 0; }

TEST(Y3dImportTool, VertexLandsOnThePixelTheSourceCameraGives) {
    Captured c = importAndCapture(cameraScene(), {"0.500"});
    ASSERT_EQ(c.import.exitCode, 0) << c.import.err;
    ASSERT_EQ(c.capture.exitCode, 0) << c.capture.err;
    EXPECT_EQ(c.capture.out.find("damaged"), std::string::npos) << c.capture.out;
    const player::Picture& p = c.at["0.500"];
    ASSERT_TRUE(p.valid());
    // 12 in front of the camera: x = 320 (1 + x / 12) for x = -0.5 .. 1.5 gives 306.67 .. 360;
    // y = 240 (1 - y / 9) for y = 1.25 .. -0.75 gives 206.67 .. 260. The quad turned away
    // (which would cover x = 320 (1 - 5 / 12) = 186.7 ..) is not drawn.
    const player::Box b = p.bounds(lit);
    // The left edge also guards against the quad that is turned away: it stands to the left of the
    // other one, so drawing it would pull x0 far below 307.
    EXPECT_NEAR(b.x0, 307, 1) << player::toString(b);
    EXPECT_NEAR(b.x1, 360, 1) << player::toString(b);
    EXPECT_NEAR(b.y0, 207, 1) << player::toString(b);
    EXPECT_NEAR(b.y1, 260, 1) << player::toString(b);
    // A pixel inside the box. The scene has no light, so full white can only come from the
    // material's emissive colour.
    EXPECT_EQ(player::hex(p.at(330, 230)), player::hex(0xFFFFFF));
}

// The turning node, and the same turn baked from a skin into morph frames that the player
// plays between frames (1.75 s is frame 52.5).
TEST(Y3dImportTool, TurningNodeAtThreeShowTimes) {
    for (bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skinned" : "node");
    Captured c = importAndCapture(armScene(skinned), {"0.500", "1.750", "2.900"});
    ASSERT_EQ(c.import.exitCode, 0) << c.import.err;
    ASSERT_EQ(c.capture.exitCode, 0) << c.capture.err;
    for (const auto& [time, picture] : c.at) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(picture.valid());
        // The keys make 150 degrees per second: 0.5 s is 75 degrees, 1.75 s is 262.5 and 2.9 s is
        // 435, which is 75 again after a full circle.
        const float a = std::stof(time) * 150 * kPi / 180;
        // The box centre (3 cos a, 3 sin a, 0) seen from 10 away.
        const float x = 320 * (1 + 3 * std::cos(a) / 10), y = 240 * (1 - 3 * std::sin(a) / 7.5f);
        const player::Box b = picture.bounds(lit);
        // The quad stays in a plane facing the camera, so the middle of its bounds is its centre
        // at any angle. At 75 degrees that is x = 320 (1 + 0.0776) = 344.8 and y = 240 (1 - 0.386)
        // = 147.3.
        EXPECT_NEAR((b.x0 + b.x1) / 2.0f, x, 2) << player::toString(b);
        EXPECT_NEAR((b.y0 + b.y1) / 2.0f, y, 2) << player::toString(b);
    }
    }
}

// A quad of base colour (0.8, 0.4, 0.2) under a white directional light turned 60 degrees
// from the quad's normal: N.L = 0.5, so the colour is (0.4, 0.2, 0.1) of full scale.
TEST(Y3dImportTool, LitColourOfAFace) {
    Gltf g;
    const std::string mesh = quadMesh(g);
    // Half of the 60 degrees, as a quaternion needs it: (0, 0.5, 0, 0.866). An unturned glTF light
    // shines along -z, straight at the quad.
    const float h = 30 * kPi / 180;
    const std::string turn = "[0," + std::to_string(std::sin(h)) + ",0," + std::to_string(std::cos(h)) + "]";
    Captured c = importAndCapture(g.json(mesh +
        ",\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1.2870022,\"aspectRatio\":1.3333333,\"znear\":0.1,\"zfar\":100}}],"
        "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0.4,0.2,1]}}],"
        "\"extensionsUsed\":[\"KHR_lights_punctual\"],\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"type\":\"directional\"}]}},"
        "\"nodes\":[{\"name\":\"quad\",\"mesh\":0},{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10]},"
        "{\"name\":\"sun\",\"rotation\":" + turn + ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}],"
        "\"scenes\":[{\"nodes\":[0,1,2]}],\"scene\":0"), {"0.500"});
    ASSERT_EQ(c.import.exitCode, 0) << c.import.err;
    ASSERT_EQ(c.capture.exitCode, 0) << c.capture.err;
    const player::Picture& p = c.at["0.500"];
    ASSERT_TRUE(p.valid());
    // The middle of the frame looks at the origin, the centre of the quad, which reaches 32 pixels
    // to each side of it.
    const std::uint32_t px = p.at(320, 240);
    // 0.8 * 0.5 * 255 = 102, and in the same way 51 and 25.5 for green and blue.
    EXPECT_NEAR(static_cast<int>(px >> 16 & 255), 102, 2) << player::hex(px);
    EXPECT_NEAR(static_cast<int>(px >> 8 & 255), 51, 2) << player::hex(px);
    EXPECT_NEAR(static_cast<int>(px & 255), 25, 2) << player::hex(px);
}

// The same face skinned to a bone that turns it about y by 60 degrees in one second, under
// the light shining straight at it: at 0.5 s (30 degrees) N.L = cos 30, so the player's
// normals, made from the posed faces, must have turned with it.
TEST(Y3dImportTool, LitColourOfASkinnedFaceFollowsTheBone) {
    Gltf g;
    const int p = g.floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", true);
    const int i = g.indices({0, 1, 2, 0, 2, 3});
    // These numbers count within the skin's own joint list, [1], so joint 0 is node 1, the bone.
    const int joints = g.shorts(std::vector<std::uint16_t>(16, 0), "VEC4");
    const int weights = g.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int bind = g.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
    const int times = g.floats({0, 1}, "SCALAR");
    // Two keys: no turn at 0 s, and 60 degrees about y at 1 s, written with the half angle of 30.
    const int turn = g.floats({0, 0, 0, 1, 0, std::sin(30 * kPi / 180), 0, std::cos(30 * kPi / 180)}, "VEC4");
    auto n = [](int v) { return std::to_string(v); };
    Captured c = importAndCapture(g.json(
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + n(p) + ",\"JOINTS_0\":" + n(joints) +
        ",\"WEIGHTS_0\":" + n(weights) + "},\"indices\":" + n(i) + ",\"material\":0}]}],"
        "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1.2870022,\"aspectRatio\":1.3333333,\"znear\":0.1,\"zfar\":100}}],"
        "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0.4,0.2,1]}}],\"skins\":[{\"joints\":[1],\"inverseBindMatrices\":" +
        n(bind) + "}],\"extensionsUsed\":[\"KHR_lights_punctual\"],\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"type\":\"directional\"}]}},"
        "\"nodes\":[{\"name\":\"quad\",\"mesh\":0,\"skin\":0},{\"name\":\"bone\"},{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10]},"
        "{\"name\":\"sun\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}],\"scenes\":[{\"nodes\":[0,1,2,3]}],\"scene\":0,"
        "\"animations\":[{\"samplers\":[{\"input\":" + n(times) + ",\"output\":" + n(turn) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"rotation\"}}]}]"), {"0.000", "0.500"});
    ASSERT_EQ(c.import.exitCode, 0) << c.import.err;
    ASSERT_EQ(c.capture.exitCode, 0) << c.capture.err;
    // Red is expected at 0.8 * 255 = 204 at the start and 204 * 0.866 = 176.7 half-way. Normals
    // left in the rest position would give 204 both times, far outside the tolerance of 2.
    for (const auto& [time, scale] : {std::pair{"0.000", 1.0f}, std::pair{"0.500", std::cos(30 * kPi / 180)}}) {
        SCOPED_TRACE(time);
        const player::Picture& picture = c.at[time];
        ASSERT_TRUE(picture.valid());
        const std::uint32_t px = picture.at(320, 240);
        EXPECT_NEAR(static_cast<int>(px >> 16 & 255), 0.8f * scale * 255, 2) << player::hex(px);
        EXPECT_NEAR(static_cast<int>(px >> 8 & 255), 0.4f * scale * 255, 2) << player::hex(px);
        EXPECT_NEAR(static_cast<int>(px & 255), 0.2f * scale * 255, 2) << player::hex(px);
    }
}

TEST(Y3dImportTool, ReportAndTextures) {
    player::ShowFolder show;
    show.write("src/cube.obj", "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\nl 1 4\n");
    show.write("src/cube.mtl", "newmtl a\nKd 1 0 0\nmap_Kd maps/wood.png\nmap_bump bump.png\n");
    ASSERT_TRUE(show.png("src/maps/wood.png", 2, 2, 0xFF804020u));
    // The images go to data/tex while the scene lies in data, so the prefix tex/ makes the stored
    // name, tex/wood.png, lead from the scene to its image. The source's own folder, maps/, is not
    // part of that name.
    const RunResult r = run(show.path(), {"--report", "--textures", "data/tex", "--texture-prefix", "tex/", "src/cube.obj", "data/c.y3d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"converted: material \"a\"", "converted: image \"wood.png\" copied",
                             "dropped: Height map of material \"a\": the format holds colour, alpha and reflection maps only"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_TRUE(fs::exists(show / "data/tex/wood.png"));
    const RunResult dump = runProgram(show.path(), {std::string(DEMO_BIN_DIR) + "/y3d-dump", "data/c.y3d"}, {}, 20);
    EXPECT_NE(dump.out.find("tex/wood.png"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("damage: none"), std::string::npos) << dump.out;
    // The import record, as seen from data/ where development mode runs the import again.
    EXPECT_NE(dump.out.find("0x7F01 import record"), std::string::npos) << dump.out;
    // Paths are recorded relative to the output's folder: src/cube.obj becomes ../src/cube.obj and
    // data/tex becomes tex, while the prefix stays as given. The line break ends the expected
    // text, so --report must not be recorded.
    EXPECT_NE(dump.out.find("imported from: ../src/cube.obj, options: --textures tex --texture-prefix tex/\n"), std::string::npos)
        << dump.out;
}

// --textures copies images only, only from the input's folder (unless --allow-outside), and
// never over another file: a name of its own instead, in the scene and on standard error.
TEST(Y3dImportTool, TexturesAreCheckedAndNeverOverwriteAFile) {
    player::ShowFolder show;
    std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n", mtl;
    // Two different images with one file name, one outside src, one that is only text, and the
    // first image again, which must not be copied a second time under another name.
    const char* maps[] = {"a/wood.png", "b/wood.png", "../secret.png", "notes.png", "a/wood.png"};
    for (int i = 0; i < 5; ++i) {
        mtl += "newmtl m" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd " + maps[i] + "\n";
        obj += "usemtl m" + std::to_string(i) + "\nf 1/1 2/1 3/1\n";
    }
    show.write("src/m.obj", obj);
    show.write("src/m.mtl", mtl);
    ASSERT_TRUE(show.png("src/a/wood.png", 2, 2, 0xFFFF0000u));
    ASSERT_TRUE(show.png("src/b/wood.png", 2, 2, 0xFF00FF00u));
    ASSERT_TRUE(show.png("secret.png", 2, 2, 0xFF0000FFu));
    show.write("src/notes.png", "a text file named like an image");
    // It differs from both source images, so the name wood.png is taken before the first import.
    ASSERT_TRUE(show.png("data/wood.png", 3, 3, 0xFFFFFFFFu));  // the show's own, kept
    const std::string own = show.read("data/wood.png");

    RunResult r = run(show.path(), {"--textures", "data", "src/m.obj", "data/m.y3d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole of standard error is compared: just the two renamed images are mentioned, once
    // each. The images that are not copied do not appear here but in the report, which the next
    // run asks for.
    EXPECT_EQ(r.err,
              "y3d-import: data/m.y3d: image \"a/wood.png\" is written as \"wood-2.png\": \"wood.png\" is another file in data\n"
              "y3d-import: data/m.y3d: image \"b/wood.png\" is written as \"wood-3.png\": \"wood.png\" is another file in data\n");
    EXPECT_EQ(show.read("data/wood.png"), own);
    EXPECT_EQ(show.read("data/wood-2.png"), show.read("src/a/wood.png"));
    EXPECT_EQ(show.read("data/wood-3.png"), show.read("src/b/wood.png"));
    EXPECT_FALSE(fs::exists(show / "data/secret.png"));
    EXPECT_FALSE(fs::exists(show / "data/notes.png"));
    const RunResult dump = runProgram(show.path(), {std::string(DEMO_BIN_DIR) + "/y3d-dump", "data/m.y3d"}, {}, 20);
    // The materials use the new names, and secret.png is still named in the scene although the
    // file was not copied.
    for (const char* line : {"\"m0\"", "colour map \"wood-2.png\"", "colour map \"wood-3.png\"", "colour map \"secret.png\""})
        EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;

    // Again: the same images are there already and stay; the report says why the others
    // were not copied.
    r = run(show.path(), {"--report", "--textures", "data", "src/m.obj", "data/m.y3d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An equal file under the chosen name counts as done, so repeating the import does not go on
    // to wood-4.png.
    for (const char* line : {"converted: image \"wood-2.png\": already in data",
                             "dropped: image \"../secret.png\": it lies outside the folder of the input (--allow-outside copies it)",
                             "dropped: image \"notes.png\": it is not an image the player reads"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    r = run(show.path(), {"--allow-outside", "--textures", "data", "src/m.obj", "data/m.y3d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With the option the image is copied byte for byte, under its plain file name without the
    // "../".
    EXPECT_EQ(show.read("data/secret.png"), show.read("secret.png"));

    // Into an empty folder: the second image of the name is renamed, the first keeps it.
    r = run(show.path(), {"--textures", "other", "src/m.obj", "other.y3d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The message differs from the one above because here the name was taken by another image of
    // the same import, not by a file found in the folder.
    EXPECT_EQ(r.err, "y3d-import: other.y3d: image \"b/wood.png\" is written as \"wood-2.png\": \"wood.png\" is another image of this scene\n");
    EXPECT_EQ(show.read("other/wood.png"), show.read("src/a/wood.png"));
    EXPECT_EQ(show.read("other/wood-2.png"), show.read("src/b/wood.png"));
}

// The quad and a camera in a binary .glb file: the same scene as from the text form.
TEST(Y3dImportTool, BinaryGltf) {
    player::ShowFolder show;
    Gltf g;
    const std::string mesh = quadMesh(g);
    show.write("quad.glb", g.glb(mesh + "," + kCameraAndGlow + ",\"nodes\":[{\"name\":\"quad\",\"mesh\":0,\"translation\":[0.5,0.25,-2]},"
                                 "{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10]}],\"scenes\":[{\"nodes\":[0,1]}],\"scene\":0"));
    // The four magic bytes show that the binary form was really written, so that the test does not
    // pass on a text file.
    ASSERT_EQ(show.read("quad.glb").substr(0, 4), "glTF");
    const RunResult r = run(show.path(), {"--report", "quad.glb", "q.y3d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("converted: mesh \"quad\": 4 vertices, 2 triangles"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("converted: unnamed material 0\n"), std::string::npos) << r.out;  // glTF's material has no name
    // A pair of empty quotes would mean that something without a name was reported by its empty
    // name.
    EXPECT_EQ(r.out.find("\"\""), std::string::npos) << r.out;
    const RunResult dump = runProgram(show.path(), {std::string(DEMO_BIN_DIR) + "/y3d-dump", "q.y3d"}, {}, 20);
    // The source gives the vertical angle and the scene holds the horizontal one: tan(1.2870022 /
    // 2) = 0.75, times the aspect ratio 4 / 3 is 1, and 2 atan 1 = 1.5708, or 90 degrees.
    for (const char* line : {"mesh \"quad\" id 1 parent root", "vertices 4, faces 2, groups 1", "camera \"cam\" id 2 parent root",
                             "field of view 1.5708 rad", "damage: none"})
        EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;
}

}  // namespace
}  // namespace importtest
