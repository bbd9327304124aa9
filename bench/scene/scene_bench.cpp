// Benchmarks of the scene code on the null device, each against a baseline in the same run:
//   1. reading a scene file of 1 000 000 vertices, against a plain copy of its bytes;
//   2. animating and culling 10 000 nodes per frame, against a plain loop that builds the
//      same 10 000 world matrices from fixed values, counting heap allocations per frame;
//      then the same nodes with one key per track, which need no new matrices.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/timing.h"
#include "scene/scene_draw.h"
#include "scene/y3d_reader.h"
#include "scene/y3d_writer.h"
#include "tests/support/alloc_counter.h"

namespace {

using bench::median;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// 40 meshes of 25 000 vertices and 25 000 triangles each, with a few keys.
std::vector<std::uint8_t> bigScene() {
    // 40 x 25 000 gives the 1 000 000 vertices, and 25 000 per mesh keeps each index within 16
    // bits.
    constexpr int kMeshes = 40, kVertices = 25000;
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    w.animationRange(0, 100, 160);
    std::vector<Y3dVertex> v(kVertices);
    std::vector<Y3dTriangle> t(kVertices);
    for (int i = 0; i < kVertices; ++i) {
        const float a = float(i) * 0.01f;
        v[i] = {std::cos(a), std::sin(a), float(i) * 0.001f, 0, 0, -1, a, 1 - a};
        // The modulo closes the strip of indices: the last triangle is 24999, 0, 1, so no index
        // runs past the vertex list.
        t[i] = {std::uint16_t(i), std::uint16_t((i + 1) % kVertices), std::uint16_t((i + 2) % kVertices)};
    }
    for (int m = 0; m < kMeshes; ++m) {
        w.beginMesh();
        w.nodeHeader("mesh", m, -1, -1);
        w.vertexList(v);
        w.faceList(-1, t);
        w.positionKeys({{0, 0, 0, 0}, {160, 1, 2, 3}});
        w.end();
    }
    w.end();
    return w.take();
}

// Copy and reader take turns within each run, so a change in the machine's speed touches both. The
// scene is destroyed at the end of the loop body, after the reader's time was taken, so freeing it
// is not measured.
void benchRead() {
    const std::vector<std::uint8_t> file = bigScene();
    std::vector<std::uint8_t> copy(file.size());
    std::vector<double> read, plain;
    std::size_t vertices = 0;
    for (int i = 0; i < 7; ++i) {
        auto t0 = Clock::now();
        std::memcpy(copy.data(), file.data(), file.size());
        plain.push_back(secondsSince(t0));
        t0 = Clock::now();
        Y3dReader reader;
        // Reads the buffer the copy has just filled, so its bytes were touched moments before and
        // the file's first access is not charged to the reader.
        auto scene = reader.read(copy.data(), copy.size());
        read.push_back(secondsSince(t0));
        vertices = 0;
        for (MeshNode* m : scene->meshes) vertices += m->vertices.size();
        if (!reader.damage().empty()) std::printf("unexpected damage: %s\n", reader.damage().c_str());
    }
    // Megabytes are 10^6 bytes and the medians are seconds: 40 MB read in 0.01 s would print as 10
    // ms and 4000 MB/s.
    const double mb = double(file.size()) / 1e6, r = median(read), c = median(plain);
    std::printf("reading a scene file of %zu vertices (%.1f MB), median of 7 runs\n", vertices, mb);
    std::printf("  reader:     %8.2f ms  %8.0f MB/s\n", r * 1e3, mb / r);
    std::printf("  plain copy: %8.2f ms  %8.0f MB/s\n", c * 1e3, mb / c);
    std::printf("  ratio reader / copy: %.2f (goal <= 4)\n", r / c);
}

// 100 dummies turning about the root, each the parent of 99 small boxes with their own keys
// (or, `still`, one key per track below dummies that do not turn).
std::vector<std::uint8_t> manyNodes(bool still = false) {
    // The file holds 10 002 nodes: the aim dummy, the camera, 100 groups and 9900 boxes. The
    // moving tracks have their last key at 16000, which the frame times in runFrames stay below.
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    w.animationRange(0, 100, 160);
    w.beginDummy();
    w.nodeHeader("aim", 1, -1, -1);
    w.positionKeys({{0, 0, 0, 0}});
    w.end();
    w.beginCamera({0, 1.2f, 100, {0, 0}});
    // The last argument is the id of the node the camera looks at, here the aim dummy written
    // above.
    w.nodeHeader("cam", 2, -1, 1);
    w.positionKeys({{0, 0, 50, -300}, {16000, 0, 80, -250}});
    w.end();
    std::vector<Y3dVertex> box;
    // The bits of i pick the signs of x, y and z: i = 5 is binary 101 and gives the corner (1, -1,
    // 1).
    for (int i = 0; i < 8; ++i)
        box.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f, 0, 0, 1, 0, 0});
    int id = 10;
    for (int d = 0; d < 100; ++d) {
        // Ids run on through groups and boxes: the first group is 10 with boxes 11 to 109, the
        // second is 110. The boxes name their group by this id.
        const int parent = id++;
        w.beginDummy();
        w.nodeHeader("group", parent, -1, -1);
        // Lays the groups out on a 10 by 10 grid, 40 apart: d = 37 lands at x = 80, z = -80. The
        // division d / 10 is on integers and picks the row.
        w.positionKeys({{0, float(d % 10) * 40 - 200, 0, float(d / 10) * 40 - 200}});
        // Rotation keys are time, x, y, z, w. The single key is a 45 degree turn about y; each of
        // the two later moving keys is a 90 degree turn.
        if (still)
            w.rotationKeys({{0, 0, 0.3827f, 0, 0.9239f}});
        else
            w.rotationKeys({{0, 0, 0, 0, 1}, {8000, 0, 0.7071f, 0, 0.7071f}, {16000, 0, 0.7071f, 0, 0.7071f}});
        w.scaleKeys({{0, 1, 1, 1}});
        w.end();
        for (int m = 0; m < 99; ++m) {
            w.beginMesh();
            w.nodeHeader("box", id++, parent, -1);
            w.vertexList(box);
            // One face is enough, since this benchmark animates and culls but never draws.
            w.faceList(-1, {{0, 1, 2}});
            // Ten boxes to a row, 3 apart, again with integer division for the row: m = 98 sits at
            // x = 24, y = 27.
            const float x = float(m % 10) * 3, y = float(m / 10) * 3;
            if (still) {
                w.positionKeys({{0, x, y, 0}});
                w.rotationKeys({{0, 0.3827f, 0, 0, 0.9239f}});
                w.scaleKeys({{0, 2, 2, 2}});
            } else {
                // Every track gets two different keys, so that position, rotation and scale all
                // have to be interpolated between them.
                w.positionKeys({{0, x, y, 0}, {16000, x, y + 5, 0}});
                w.rotationKeys({{0, 0, 0, 0, 1}, {16000, 0.3827f, 0, 0, 0.9239f}});
                w.scaleKeys({{0, 1, 1, 1}, {16000, 2, 2, 2}});
            }
            w.end();
        }
    }
    w.end();
    return w.take();
}

// Readies a file for runFrames: the tracks are put in order first, then the bounds that culling
// relies on are computed. The caller owns the scene, which goes on being used after the reader
// and, in benchAnimate, the file's bytes are gone.
std::unique_ptr<Y3dScene> preparedScene(const std::vector<std::uint8_t>& file) {
    Y3dReader reader;
    auto scene = reader.read(file.data(), file.size());
    for (const auto& node : scene->nodes) {
        node->positionTrack.sortKeys();
        node->rotationTrack.accumulateRotations();
        node->scaleTrack.sortKeys();
    }
    for (MeshNode* m : scene->meshes) m->computeBounds(scene.get());
    return scene;
}

struct Frames {
    // ours includes animOnly, as both are timed from the same start; their difference is roughly
    // the cost of view and cull.
    double ours = 0, animOnly = 0, plain = 0;  // medians, seconds
    long allocations = 0;
    std::size_t visible = 0;
};

// 200 frames of animate + view + cull, each followed by the plain loop over as many matrices.
Frames runFrames(Y3dScene* scene) {
    CameraNode* camera = scene->cameras[0];
    std::vector<double> ours, plain, animOnly;
    // Room for all 200 results is taken beforehand: two of these lists grow while allocations are
    // being counted, and a regrowth would be charged to the scene code.
    animOnly.reserve(200);
    ours.reserve(200);
    plain.reserve(200);
    Frames result;
    std::vector<D3DXMATRIX> worlds(scene->nodes.size());
    for (int f = 0; f < 200; ++f) {
        // Steps of 80 take the 200 frames from 0 to 15920, across nearly the whole length of the
        // moving tracks.
        const float t = float(f * 80 % 16000);
        if (alloc_counter::kAvailable) alloc_counter::start();
        auto t0 = Clock::now();
        scene->root.animate(scene, t);
        animOnly.push_back(secondsSince(t0));
        camera->computeView(1, 10000);
        cullMeshes(scene, camera);
        ours.push_back(secondsSince(t0));
        // Summed over all frames, so a single allocation in one of them still shows. Counting
        // stops before the plain loop starts.
        if (alloc_counter::kAvailable) result.allocations += alloc_counter::stop();
        t0 = Clock::now();
        for (std::size_t i = 0; i < worlds.size(); ++i) {
            D3DXMATRIX s, r, tr;
            // Sine and cosine of the same angle make a unit quaternion, here a turn about y by
            // twice that angle.
            const D3DXQUATERNION q(0, std::sin(t * 1e-4f), 0, std::cos(t * 1e-4f));
            D3DXMatrixScaling(&s, 1, 1, 1);
            D3DXMatrixRotationQuaternion(&r, &q);
            D3DXMatrixTranslation(&tr, float(i), t, 0);
            D3DXMatrixMultiply(&worlds[i], &s, &r);
            D3DXMatrixMultiply(&worlds[i], &worlds[i], &tr);
            // Stands in for the parent's matrix: 257 / 100 * 100 is 200, an entry finished earlier
            // in the same pass. Entry 200 itself is multiplied by itself, so each entry costs the
            // same three multiplications.
            D3DXMatrixMultiply(&worlds[i], &worlds[i], &worlds[i / 100 * 100]);
        }
        plain.push_back(secondsSince(t0));
        // Reset in each frame, so what is returned is the count of the last one.
        result.visible = 0;
        for (MeshNode* m : scene->meshes) result.visible += m->visible;
    }
    if (worlds[5].m[0][0] == 12345.0f) std::printf(" ");  // keeps the baseline's work
    result.ours = median(ours);
    result.animOnly = median(animOnly);
    result.plain = median(plain);
    return result;
}

void benchAnimate() {
    const auto scene = preparedScene(manyNodes());
    const Frames r = runFrames(scene.get());
    std::printf("animating and culling %zu nodes (%zu meshes, %zu visible), median of 200 frames\n",
                scene->nodes.size(), scene->meshes.size(), r.visible);
    std::printf("  animate + view + cull: %7.3f ms per frame (goal < 1 ms)\n", r.ours * 1e3);
    std::printf("  plain world matrices:  %7.3f ms per frame\n", r.plain * 1e3);
    std::printf("  ratio: %.2f\n", r.ours / r.plain);
    std::printf("  of which animate: %7.3f ms\n", r.animOnly * 1e3);
    if (alloc_counter::kAvailable)
        std::printf("  heap allocations in 200 frames: %ld (goal 0)\n", r.allocations);
    // Nodes whose tracks hold one key each keep their matrices from frame to frame.
    const auto still = preparedScene(manyNodes(true));
    // Compared with the plain loop of its own run, not with the one timed for the moving nodes.
    const Frames h = runFrames(still.get());
    std::printf("  the same nodes holding still (one key per track, %zu visible):\n", h.visible);
    std::printf("    animate + view + cull: %7.3f ms per frame, ratio to plain %.2f, allocations %ld\n",
                h.ours * 1e3, h.ours / h.plain, h.allocations);
}

}  // namespace

// The goals are only printed; missing one does not change the exit code.
int main() {
    benchRead();
    benchAnimate();
    return 0;
}
