// y3d-dump and demo-check's summary on scene files written by a test.
#include <gtest/gtest.h>

#include <string>

#include "scene/y3d_writer.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

// Builds small scene files in memory with Y3dWriter, puts them in a temporary show folder and runs
// the y3d-dump and demo-check programs on them, judging exit codes and printed text. smallScene
// gives a sound scene or the same one cut short, and oddScene gives one that is well formed but
// holds values no scene can use. The y3d-dump tests name a file directly, while the demo-check
// tests also need demo.ini and a script, because scenes are reached there through the script's
// loady3d calls.
std::string program(const char* name) { return std::string(DEMO_BIN_DIR) + "/" + name; }

// The last two arguments of nodeHeader are the parent and target ids, with -1 for none. The camera
// has id 2 and targets id 1, which the dump resolves to "box".
std::string smallScene(bool cut) {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    w.animationRange(0, 50, 160);
    w.beginMesh();
    w.nodeHeader("box", 1, -1, -1);
    w.vertexList({{0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 0}, {1, 1, 0, 0, 0, -1, 0, 0}});
    w.faceList(-1, {{1, 0, 2}});
    w.end();
    w.beginCamera({});
    w.nodeHeader("view", 2, -1, 1);
    w.rollKeys({{0, 0}});
    w.end();
    w.end();
    std::string bytes(w.bytes().begin(), w.bytes().end());
    // The lengths were fixed when the chunks were ended, so dropping four bytes leaves the outer
    // group claiming more than the file holds. Both node headers lie before the cut and stay
    // readable.
    if (cut) bytes.resize(bytes.size() - 4);
    return bytes;
}

TEST(Y3dDump, TreeSceneAndCheck) {
    ShowFolder show;
    show.write("good.y3d", smallScene(false));
    show.write("cut.y3d", smallScene(true));
    RunResult r = runProgram(show.path(), {program("y3d-dump"), "good.y3d"}, {}, 20);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The offsets follow from 6-byte chunk headers and lengths that include them: the group's
    // first child is at 6, the animation range is 18 long, so the mesh starts at 0x18 and its node
    // header at 0x1E. Each text is searched for on its own, so their order is not tested.
    for (const char* line : {"  00000000  0x1000 group", "    00000006  0x1011 animation range    length 18",
                             "      0000001E  0x4000 node header        length 70", "animation range: frames 0 to 50, 160 ticks per frame",
                             "node 0: mesh \"box\" id 1 parent root", "vertices 3, faces 1, groups 1 (materials -1)",
                             "node 1: camera \"view\" id 2 parent root target \"box\"", "keys: fov 0 roll 1",
                             "damage: none"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    r = runProgram(show.path(), {program("y3d-dump"), "--check", "good.y3d"}, {}, 20);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "good.y3d: sound\n");
    r = runProgram(show.path(), {program("y3d-dump"), "--check", "cut.y3d"}, {}, 20);
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 matches only at the start, which makes this a prefix test and leaves
    // the reported lengths open.
    EXPECT_EQ(r.out.rfind("cut.y3d: damaged: chunk 0x1000 at offset 0 has length", 0), 0u) << r.out;
    // Without --check, damage is part of the report and not a failure, so the exit code is 0.
    r = runProgram(show.path(), {program("y3d-dump"), "cut.y3d"}, {}, 20);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("damage: chunk 0x1000"), std::string::npos) << r.out;
    // No file, two files and an unknown option are all usage errors with exit code 2, apart from
    // the 1 for a damaged or missing file. The first element spells out its type because the
    // loop's element type can't be deduced from nested braces.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{}, {"a", "b"}, {"--x", "a"}}) {
        std::vector<std::string> argv{program("y3d-dump")};
        argv.insert(argv.end(), bad.begin(), bad.end());
        EXPECT_EQ(runProgram(show.path(), argv, {}, 20).exitCode, 2);
    }
    EXPECT_EQ(runProgram(show.path(), {program("y3d-dump"), "missing.y3d"}, {}, 20).exitCode, 1);
    r = runProgram(show.path(), {program("y3d-dump"), "--help"}, {}, 20);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "usage: y3d-dump [--check] FILE\n");
}

// A sound file by the reader's rules whose camera targets itself and whose material's map
// names an image that is not there.
std::string oddScene() {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    Y3dMaterialDesc m;
    m.name = "wood";
    w.beginMaterial(m);
    w.textureMap(0, "missing.png");
    w.end();
    w.beginCamera({});
    // The node's own id and its target are both 2.
    w.nodeHeader("view", 2, -1, 2);
    w.end();
    Y3dLightDesc l;
    l.attenuationMode = 1;
    // Attenuation is switched on with distance 0, so 1.3 / distance has no finite value.
    l.attenuationDistance = 0;
    w.beginLight(l);
    w.nodeHeader("lamp", 3, -1, -1);
    w.end();
    w.end();
    return std::string(w.bytes().begin(), w.bytes().end());
}

TEST(Y3dDump, CheckListsValuesAndLinksNoSceneMeans) {
    ShowFolder show;
    show.write("odd.y3d", oddScene());
    const RunResult r = runProgram(show.path(), {program("y3d-dump"), "--check", "odd.y3d"}, {}, 20);
    EXPECT_EQ(r.exitCode, 1);
    // The whole output is compared, so this also shows that y3d-dump doesn't report the material's
    // missing image; demo-check does.
    EXPECT_EQ(r.out, "odd.y3d: damaged: node \"view\" targets itself\n"
                     "odd.y3d: damaged: node \"lamp\" has an attenuation distance of 0 (1.3 / distance is infinite)\n");
}

// demo-check warns about a damaged scene and a scene texture that does not load, and
// --strict makes those warnings fail the check.
TEST(DemoCheck, DamagedScenesAndTheirTexturesWarn) {
    ShowFolder show;
    show.write("demo.ini", "[demo]\npacked=0\nsetup=0\n");
    show.write("data/odd.y3d", oddScene());
    show.write("data/cut.y3d", smallScene(true));
    show.write("data/good.y3d", smallScene(false));
    // All three scenes are loaded but only the good one is drawn by a layer, so the warnings
    // depend on loading alone.
    show.script("loady3d('odd.y3d') loady3d('cut.y3d') loady3d('good.y3d') s = layer(2, 'good.y3d', 'view') start(0, s)\n");
    RunResult r = runProgram(show.path(), {program("demo-check"), "--quiet"}, {}, 20);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* line : {"warning: scene odd.y3d: damaged: node \"view\" targets itself\n",
                             "warning: scene odd.y3d: damaged: node \"lamp\" has an attenuation distance of 0",
                             "warning: scene odd.y3d: material \"wood\": colour map \"missing.png\" fails to load: it is missing\n",
                             "warning: scene cut.y3d: damaged: chunk 0x1000 at offset 0 has length"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(r.err.find("scene good.y3d"), std::string::npos) << r.err;
    r = runProgram(show.path(), {program("demo-check"), "--quiet", "--strict"}, {}, 20);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;

    // The odd and cut files are still in data/, but the script no longer loads them, so even
    // --strict passes.
    show.script("loady3d('good.y3d') s = layer(2, 'good.y3d', 'view') start(0, s)\n");
    r = runProgram(show.path(), {program("demo-check"), "--quiet", "--strict"}, {}, 20);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(DemoCheck, SummaryListsScenesWithCamerasAndNodes) {
    ShowFolder show;
    show.write("demo.ini", "[demo]\npacked=0\nsetup=0\n");
    show.write("data/a.y3d", smallScene(false));
    show.write("data/b.y3d", smallScene(true));
    show.script("loady3d('a.y3d') loady3d('b.y3d') s = layer(2, 'a.y3d', 'view')\n");
    RunResult r = runProgram(show.path(), {program("demo-check")}, {}, 20);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Scene b.y3d is damaged: chunk 0x1000"), std::string::npos) << r.out;
    // One string spans both scenes, which fixes their order and numbering. The damaged b.y3d still
    // counts both nodes, since the cut falls after their headers.
    EXPECT_NE(r.out.find("scenes: 2\n"
                         "  scene 0: \"a.y3d\" nodes 2 (meshes 1, lights 0, cameras 1, dummies 0)\n"
                         "    cameras: \"view\"\n"
                         "  scene 1: \"b.y3d\" nodes 2 (meshes 1, lights 0, cameras 1, dummies 0)\n"),
              std::string::npos) << r.out;
    // The script calls no key function, so the single key on each fog track is there without one.
    EXPECT_NE(r.out.find("keys: fogdensity 1 fogstart 1 fogend 1 fogcolor 1"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace player
