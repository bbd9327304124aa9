// The scene checks: each kind of value or link that no scene means, in a scene that is sound
// otherwise, gives its line; a sound scene (and a long chain cut by the reader) gives none.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "scene/y3d_check.h"
#include "scene/y3d_reader.h"
#include "scene/y3d_writer.h"

using namespace y3d;

namespace {

using Build = std::function<void(Y3dWriter&)>;

// The body writes its nodes inside one group chunk, and the bytes then go through the real reader,
// so a case checks what a loaded file yields and not a scene put together by hand.
std::vector<std::string> problemsOf(const Build& body) {
    Y3dWriter w;
    w.begin(TAG_GROUP);
    body(w);
    w.end();
    Y3dReader reader;
    const std::vector<std::uint8_t> bytes = w.take();
    std::unique_ptr<Y3dScene> scene = reader.read(bytes.data(), bytes.size());
    // The reader must accept the bytes without complaint, so that a problem line can only come
    // from sceneProblems. EXPECT is used because gtest's ASSERT macros need a function that
    // returns void.
    EXPECT_EQ(reader.damage(), "");
    return sceneProblems(*scene);
}

// Both kinds are needed: NaN fails every ordered comparison, so a range test can miss it, while
// infinity passes a test for NaN alone.
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The extra writer runs after the header and before the end, so its keys belong to this node. An
// empty function adds nothing.
void dummy(Y3dWriter& w, const char* name, int id, int parent, const Build& more = {}) {
    w.beginDummy();
    w.nodeHeader(name, id, parent, -1);
    if (more) more(w);
    w.end();
}

// Only the x of the second vertex varies: 1 gives a sound triangle, infinity spoils a single
// coordinate and leaves the rest of the mesh valid.
void triangle(Y3dWriter& w, float x, int id = 1) {
    w.beginMesh();
    w.nodeHeader("tri", id, -1, -1);
    w.vertexList({{0, 0, 0, 0, 0, -1, 0, 0}, {x, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 0}});
    w.faceList(-1, {{0, 1, 2}});
    w.end();
}

// Distance and red can be spoilt one at a time; what is not passed keeps a sound value, so one bad
// argument leads to one line.
void light(Y3dWriter& w, std::uint16_t mode, float distance, float red = 1, int id = 1) {
    Y3dLightDesc l;
    l.attenuationMode = mode;
    l.attenuationDistance = distance;
    l.diffuse.r = red;
    w.beginLight(l);
    w.nodeHeader("lamp", id, -1, -1);
    w.end();
}

// The id defaults to 1, so passing 1 as the target makes the camera its own target. Key tracks
// come from the extra writer, between header and end.
void camera(Y3dWriter& w, float fov, int target, const Build& more = {}, int id = 1) {
    Y3dCameraDesc c;
    c.fov = fov;
    w.beginCamera(c);
    w.nodeHeader("cam", id, -1, target);
    if (more) more(w);
    w.end();
}

TEST(SceneCheck, EachProblemItsLine) {
    struct Case {
        const char* name;
        Build body;
        const char* line;
    };
    const Case cases[] = {
        {"matrix", [](Y3dWriter& w) {
             Y3dMatrix m;
             m.m[3][1] = kNan;
             w.beginDummy(), w.nodeHeader("d", 1, -1, -1, m), w.end();
         }, "node \"d\" has a matrix that is not finite"},
        {"vertex", [](Y3dWriter& w) { triangle(w, kInf); }, "node \"tri\" has a vertex that is not finite"},
        {"position key", [](Y3dWriter& w) { dummy(w, "d", 1, -1, [](Y3dWriter& w) { w.positionKeys({{0, 0, kNan, 0}}); }); },
         "node \"d\" has a position key that is not finite"},
        {"rotation key", [](Y3dWriter& w) { dummy(w, "d", 1, -1, [](Y3dWriter& w) { w.rotationKeys({{0, 0, 0, 0, kInf}}); }); },
         "node \"d\" has a rotation key that is not finite"},
        {"scale key", [](Y3dWriter& w) { dummy(w, "d", 1, -1, [](Y3dWriter& w) { w.scaleKeys({{0, 1, 1, -kInf}}); }); },
         "node \"d\" has a scale key that is not finite"},
        {"morph frame", [](Y3dWriter& w) {
             Y3dMorphDesc m;
             m.vertexCount = 3;
             // The first frame is sound and the NaN sits in the second, so the line has to name
             // tick 160 and not tick 0.
             m.frames = {{0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {160, {{0, 0, 0}, {1, kNan, 0}, {0, 1, 0}}}};
             m.faces = {{0, 1, 2}};
             m.materials = {0};
             m.smoothing = {1};
             w.beginMaterial({});
             w.end();
             w.beginMorph(m);
             w.nodeHeader("blob", 1, -1, -1);
             w.end();
         }, "node \"blob\" has a morph frame at tick 160 with a position that is not finite"},
        {"field of view", [](Y3dWriter& w) { camera(w, kNan, -1); }, "node \"cam\" has a field of view or target distance that is not finite"},
        {"field-of-view key", [](Y3dWriter& w) { camera(w, 1, -1, [](Y3dWriter& w) { w.fovKeys({{0, kInf}}); }); },
         "node \"cam\" has a field-of-view key that is not finite"},
        {"roll key", [](Y3dWriter& w) { camera(w, 1, -1, [](Y3dWriter& w) { w.rollKeys({{0, kNan}}); }); },
         "node \"cam\" has a roll key that is not finite"},
        {"light colour", [](Y3dWriter& w) { light(w, 0, 1, kNan); }, "node \"lamp\" has a colour, cone or direction scale that is not finite"},
        {"attenuation distance 0", [](Y3dWriter& w) { light(w, 2, 0); },
         "node \"lamp\" has an attenuation distance of 0 (1.3 / distance is infinite)"},
        {"attenuation distance NaN", [](Y3dWriter& w) { light(w, 1, kNan); }, "node \"lamp\" has an attenuation distance that is not a number"},
        {"material", [](Y3dWriter& w) {
             Y3dMaterialDesc m;
             m.name = "paint";
             m.shininess = kInf;
             w.beginMaterial(m);
             w.end();
         }, "material \"paint\" has a value that is not finite"},
        {"camera targeting itself", [](Y3dWriter& w) { camera(w, 1, 1); }, "node \"cam\" targets itself"},
        {"parents of each other", [](Y3dWriter& w) {
             // Going up from "a" (id 1, parent 3) leads to "c", then "b" (parent 1), then back to
             // "a", which is the order of the names in the line. "top" is a sound root, and
             // "below" hangs under the loop without being part of it, so neither is named.
             dummy(w, "top", 5, -1);
             dummy(w, "a", 1, 3);
             dummy(w, "b", 2, 1);
             dummy(w, "c", 3, 2);
             dummy(w, "below", 4, 1);
         }, "nodes \"a\", \"c\", \"b\" are parents of each other in a cycle: none of them is drawn"},
        {"id used twice", [](Y3dWriter& w) {
             // Three nodes share the id, yet one line is expected: it names the first two, and the
             // third adds nothing.
             dummy(w, "first", 7, -1);
             dummy(w, "second", 7, -1);
             dummy(w, "third", 7, -1);
         }, "id 7 belongs to nodes \"first\" and \"second\": links to it go to the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so a second line for the same fault, or a side effect of the
        // spoilt value, fails the case too.
        EXPECT_EQ(problemsOf(c.body), std::vector<std::string>{c.line});
    }
}

TEST(SceneCheck, SoundScenesHaveNone) {
    EXPECT_TRUE(problemsOf([](Y3dWriter& w) {
                    triangle(w, 1, 1);
                    light(w, 1, 2, 1, 2);
                    // The camera's target, id 7, is written after it, so a link to a later node
                    // must count as sound.
                    camera(w, 1, 7, [](Y3dWriter& w) { w.rollKeys({{0, 0.5f}}); }, 3);
                    dummy(w, "orphan", 9, 42);  // names no node: outside the hierarchy, no cycle
                    dummy(w, "d", 7, -1);
                }).empty());
    // More problems than the limit: the rest are counted on one last line.
    const std::vector<std::string> many = problemsOf([](Y3dWriter& w) {
        // The ids run from 0 to 29 without repeats, so each node adds just its scale key line and
        // no line about a shared id.
        for (int i = 0; i < 30; ++i) dummy(w, "d", i, -1, [](Y3dWriter& w) { w.scaleKeys({{0, kNan, 1, 1}}); });
    });
    // 20 problems get their own line and one line sums up the rest: 30 - 20 = 10.
    ASSERT_EQ(many.size(), 21u);
    EXPECT_EQ(many.back(), "and 10 more problems");
}

}  // namespace
