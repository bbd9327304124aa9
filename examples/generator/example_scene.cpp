/*
 * Builds the whole scene in memory as a byte vector: one Y3dWriter is handed through a row of
 * small functions, which open chunks, fill them and close them with end(). Geometry gathers the
 * vertices and triangles of a mesh before they are written. Parts refer to each other by number,
 * nodes by the id in their header and materials by their enum value, so a changed id or order must
 * be followed wherever it is used. Key times are in ticks and run from 0 to kFrames * kTicks =
 * 48000.
 */
#include "examples/generator/example_scene.h"

#include <cmath>
#include <string>

#include "scene/y3d_writer.h"

namespace {

struct V3 {
    float x, y, z;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
};

V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

constexpr std::int32_t kTicks = 160;   // per frame
constexpr std::int32_t kFrames = 300;  // ten seconds at 30 frames per second
constexpr float kPi = 3.14159265f;

// The values are positions in the order in which materials() writes the materials, so the two must
// change together; faces carry these numbers, not the material names.
enum Materials { FLOOR, GLASS, GLOW, LEAF, CHROME, SIGN, FLAG, MATERIAL_COUNT };

// Geometry in drawing order: every triangle runs clockwise seen from its front, the side its
// normal points to. The file stores a triangle's first two corners swapped.
struct Geometry {
    std::vector<Y3dVertex> vertices;
    std::vector<Y3dTriangle> triangles;

    // A w x h rectangle about `centre` facing along `normal`, `up` in its plane.
    void quad(V3 centre, V3 normal, V3 up, float w, float h) {
        // Points to the viewer's right when looking at the front: normal (0,0,-1) with up (0,1,0)
        // gives (1,0,0). The corners below then run bottom left, top left, top right, bottom
        // right, which is clockwise. `up` must be a unit vector at right angles to `normal`, or
        // the rectangle is skewed or shrunk.
        const V3 right = cross(up, normal * -1.0f) * (w / 2);
        const V3 u = up * (h / 2);
        // Taken before the corners are added, so several quads can share one Geometry: the second
        // starts at 4. Indices are 16 bits wide, which limits a Geometry to 65536 vertices.
        const auto base = static_cast<std::uint16_t>(vertices.size());
        const V3 corners[4] = {centre - right - u, centre - right + u, centre + right + u,
                               centre + right - u};
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            vertices.push_back({corners[i].x, corners[i].y, corners[i].z, normal.x, normal.y,
                                normal.z, uv[i][0], uv[i][1]});
        triangles.push_back(fileOrder(base, base + 1, base + 2));
        triangles.push_back(fileOrder(base, base + 2, base + 3));
    }

    // Each face has four corners of its own, 24 in all, so its normal stays flat. The top and
    // bottom take z as `up`, because y is parallel to their normals and the cross product would be
    // zero.
    void box(float half) {
        quad({0, 0, -half}, {0, 0, -1}, {0, 1, 0}, 2 * half, 2 * half);
        quad({0, 0, half}, {0, 0, 1}, {0, 1, 0}, 2 * half, 2 * half);
        quad({-half, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 2 * half, 2 * half);
        quad({half, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2 * half, 2 * half);
        quad({0, half, 0}, {0, 1, 0}, {0, 0, 1}, 2 * half, 2 * half);
        quad({0, -half, 0}, {0, -1, 0}, {0, 0, 1}, 2 * half, 2 * half);
    }

    // Drawing order 0, 1, 2 is stored as 1, 0, 2.
    static Y3dTriangle fileOrder(int p0, int p1, int p2) {
        return {static_cast<std::uint16_t>(p1), static_cast<std::uint16_t>(p0),
                static_cast<std::uint16_t>(p2)};
    }
};

void materials(Y3dWriter& w) {
    auto material = [&](const char* name, Y3dRgb diffuse, float transparency, std::uint32_t flags,
                        Y3dRgb emissive = {0, 0, 0}) {
        Y3dMaterialDesc m;
        m.emissive = emissive;
        m.name = name;
        m.diffuse = diffuse;
        m.ambient = {diffuse.r * 0.3f, diffuse.g * 0.3f, diffuse.b * 0.3f};
        m.specular = {0.6f, 0.6f, 0.6f};
        m.shininess = 0.2f;
        m.transparency = transparency;
        m.flags = flags;
        w.beginMaterial(m);
    };
    material("floor", {1, 1, 1}, 0, 0);
    w.textureMap(0, "tile.png");
    w.end();
    material("glass", {0.3f, 0.6f, 1.0f}, 0.55f, 0);
    w.end();
    material("glow", {1.0f, 0.5f, 0.1f}, 0, 1);  // additive
    w.end();
    // Two-sided: its back is lit with the front's normal, so a glow of its own keeps it
    // from turning black when the lights are behind it.
    material("leaf", {0.3f, 0.9f, 0.3f}, 0, 4, {0.08f, 0.25f, 0.08f});
    w.end();
    material("chrome", {0.35f, 0.35f, 0.4f}, 0, 0);
    w.textureMap(2, "backdrop.png");  // reflection map
    w.end();
    material("sign", {1, 1, 1}, 0, 0);
    w.textureMap(0, "logo.png");
    w.textureMap(1, "logo_alpha.png");
    w.end();
    material("flag", {0.9f, 0.2f, 0.6f}, 0, 0);
    w.end();
}

// Writes a mesh that does not move by itself: its place goes into the header matrix and again into
// a single key at tick 0, and both come from `at` so that they agree. The -1 means no target.
void mesh(Y3dWriter& w, const char* name, int id, int parent, V3 at, const Geometry& g,
          int material) {
    w.beginMesh();
    w.nodeHeader(name, id, parent, -1, Y3dMatrix::translation(at.x, at.y, at.z));
    w.vertexList(g.vertices);
    w.faceList(material, g.triangles);
    w.positionKeys({{0, at.x, at.y, at.z}});
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
}

// Quarter turns about y, each key relative to the previous one.
std::vector<Y3dQuaternionKey> spinKeys(int turns) {
    std::vector<Y3dQuaternionKey> keys{{0, 0, 0, 0, 1}};
    const float s = std::sin(kPi / 4), c = std::cos(kPi / 4);
    // Half of 90 degrees goes into the quaternion, hence kPi / 4. One turn gives keys at 0, 12000,
    // 24000, 36000 and 48000, and the loader accumulates the steps. A single key for a full turn
    // would equal the identity and show no motion.
    for (int i = 1; i <= 4 * turns; ++i) keys.push_back({kFrames * kTicks * i / (4 * turns), 0, s, 0, c});
    return keys;
}

// The cube and its copy hang from the spinner and the satellite from the cube, so turning the one
// dummy carries all three around.
void hierarchy(Y3dWriter& w) {
    w.beginDummy();
    w.nodeHeader("spinner", 1, -1, -1);
    w.rotationKeys(spinKeys(1));
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
    Geometry cube;
    cube.box(9);
    mesh(w, "cube", 2, 1, {32, 0, 0}, cube, CHROME);
    Geometry small;
    small.box(3);
    mesh(w, "satellite", 3, 2, {0, 16, 0}, small, GLOW);
    // The instance draws the chrome cube's geometry on the other side of the spinner.
    w.beginInstance(0);
    // The 0 given to beginInstance counts meshes in writing order, where the cube comes first; it
    // is not the cube's node id, which is 2. A mesh written ahead of the cube would change what is
    // drawn here.
    w.nodeHeader("cube copy", 9, 1, -1, Y3dMatrix::translation(-32, 0, 0));
    w.positionKeys({{0, -32, 0, 0}});
    // 0.3827 and 0.9239 are the sine and cosine of 22.5 degrees: 45 degrees about x by the middle,
    // then the same step back, so the copy ends as it began.
    w.rotationKeys({{0, 0, 0, 0, 1}, {kFrames * kTicks / 2, 0.3827f, 0, 0, 0.9239f},
                    {kFrames * kTicks, -0.3827f, 0, 0, 0.9239f}});
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
}

void scenery(Y3dWriter& w) {
    Geometry floor;
    floor.quad({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 240, 240);
    mesh(w, "floor", 4, -1, {0, -20, 0}, floor, FLOOR);
    Geometry pane;
    pane.quad({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 28, 28);
    mesh(w, "pane", 5, -1, {-14, 2, -38}, pane, GLASS);
    Geometry leaf;
    leaf.quad({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 18, 26);
    // Written out instead of through mesh(), which has no rotation keys; the leaf turns twice,
    // with a key every 6000 ticks.
    w.beginMesh();
    w.nodeHeader("leaf", 6, -1, -1);
    w.vertexList(leaf.vertices);
    w.faceList(LEAF, leaf.triangles);
    w.positionKeys({{0, 48, 0, -10}});
    w.rotationKeys(spinKeys(2));
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
    Geometry sign;
    sign.quad({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 40, 40);
    mesh(w, "sign", 7, -1, {-50, 10, 30}, sign, SIGN);
}

// A 12 x 8 flag whose wave travels along it; the first and last frames are the same shape
// so that the loop has no seam.
void flag(Y3dWriter& w) {
    constexpr int kCols = 12, kRows = 8;
    Y3dMorphDesc m;
    m.vertexCount = kCols * kRows;
    for (int f = 0; f <= 4; ++f) {
        Y3dMorphDesc::Frame frame{kFrames * kTicks * f / 4, {}};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const float x = (c - (kCols - 1) / 2.0f) * 5;
                // The last factor is 0 in column 0 and 1 in column 11, so one edge stays fixed and
                // the other swings by up to 4. Each frame moves the phase a quarter period; at f =
                // 4 that is a full period, which brings back the shape of f = 0.
                const float wave = std::sin(c * 0.7f - f * kPi / 2) * 4 * (c / float(kCols - 1));
                frame.positions.push_back({x, r * 5.0f, wave});
            }
        m.frames.push_back(frame);
    }
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kCols; ++c) {
            const int p00 = r * kCols + c, p01 = p00 + 1, p10 = p00 + kCols, p11 = p10 + 1;
            // Seen from -z with y up: p00 -> p10 -> p11 runs clockwise.
            m.faces.push_back(Geometry::fileOrder(p00, p10, p11));
            m.faces.push_back(Geometry::fileOrder(p00, p11, p01));
            // Materials and smoothing hold one entry per face, so both grow by two along with the
            // two triangles.
            m.materials.insert(m.materials.end(), {FLAG, FLAG});
            m.smoothing.insert(m.smoothing.end(), {1, 1});
        }
    w.beginMorph(m);
    w.nodeHeader("flag", 8, -1, -1, Y3dMatrix::translation(20, -10, 55));
    w.positionKeys({{0, 20, -10, 55}});
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
}

void lights(Y3dWriter& w) {
    Y3dLightDesc lamp;
    lamp.type = 0;
    lamp.diffuse = {0.8f, 0.8f, 0.9f};
    lamp.specular = {1, 1, 1};
    w.beginLight(lamp);
    w.nodeHeader("lamp", 10, -1, -1);
    w.positionKeys({{0, -60, 60, -80}});
    w.end();
    Y3dLightDesc spot;
    spot.type = 1;
    spot.diffuse = {1.0f, 0.8f, 0.4f};
    spot.specular = {0.5f, 0.4f, 0.2f};
    spot.hotspot = 30;
    spot.falloff = 50;
    w.beginLight(spot);
    // The 4 is the floor's node id from scenery().
    w.nodeHeader("spot", 11, -1, 4);  // aims at the floor
    w.positionKeys({{0, 30, 90, 0}, {kFrames * kTicks / 2, -30, 90, 20}, {kFrames * kTicks, 30, 90, 0}});
    w.end();
}

void camera(Y3dWriter& w) {
    w.beginDummy();
    w.nodeHeader("look", 13, -1, -1);
    w.positionKeys({{0, 0, 0, 0}});
    w.end();
    w.beginCamera({0, 1.1f, 120, {0, 0}});
    w.nodeHeader("main", 12, -1, 13);
    // The first and last keys are equal here and in the roll and field of view below, so the
    // camera does not jump when the range repeats.
    w.positionKeys({{0, -40, 35, -110},
                    {kFrames * kTicks / 2, 40, 25, -100},
                    {kFrames * kTicks, -40, 35, -110}});
    w.rollKeys({{0, 0}, {kFrames * kTicks / 2, 0.08f}, {kFrames * kTicks, 0}});
    w.fovKeys({{0, 1.1f}, {kFrames * kTicks / 2, 1.0f}, {kFrames * kTicks, 1.1f}});
    w.end();
}

}  // namespace

// Each begin needs its end: the second group closes before the third opens, and the last end
// closes the outer one, which also holds the range and the materials. The bytes are taken only
// after that.
std::vector<std::uint8_t> buildExampleScene() {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    w.animationRange(0, kFrames, kTicks);
    materials(w);
    w.begin(y3d::TAG_GROUP_2);
    hierarchy(w);
    scenery(w);
    flag(w);
    w.end();
    w.begin(y3d::TAG_GROUP_3);
    lights(w);
    camera(w);
    w.end();
    w.end();
    return w.take();
}
