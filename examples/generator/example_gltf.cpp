// The example show's second scene, written as a glTF file for y3d-import: a pyramid that
// turns one and a half times in three seconds, with a green ribbon on its apex skinned to two
// bones that sway it to and fro, lit by a point light, seen by camera "main".
// Usage: example-gltf OUTPUT.gltf
#include <cmath>
#include <cstdio>
#include <fstream>

#include "tools/y3d-import/gltf_text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example-gltf OUTPUT.gltf\n");
        return 2;
    }
    Gltf g;
    // Four sides around the y axis, each with its own corners so the normals stay flat.
    const float apex[3] = {0, 1.5f, 0}, base[4][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    std::vector<float> p;
    std::vector<std::uint16_t> index;
    for (int side = 0; side < 4; ++side) {
        const float* a = base[(side + 1) % 4];
        const float* b = base[side];
        for (const float* v : {a, b, apex}) p.insert(p.end(), {v[0], v[1], v[2]});
        for (int k = 0; k < 3; ++k) index.push_back(static_cast<std::uint16_t>(side * 3 + k));
    }
    const int positions = g.floats(p, "VEC3", true), indices = g.indices(index);
    const int times = g.floats({0, 1, 2, 3}, "SCALAR");
    std::vector<float> turn;
    for (float deg : {0.0f, 180.0f, 360.0f, 540.0f})
        turn.insert(turn.end(), {0, std::sin(deg * 3.14159265f / 360), 0, std::cos(deg * 3.14159265f / 360)});
    const int rotations = g.floats(turn, "VEC4");
    // The ribbon: rows at y = 1.5, 2 and 2.5; bone "stalk" on the apex holds the bottom row,
    // its child "tip" half a unit up the top row, the middle row half each.
    const int ribbon = g.floats({-0.08f, 1.5f, 0, 0.08f, 1.5f, 0, 0.08f, 2, 0, -0.08f, 2, 0, 0.08f, 2.5f, 0, -0.08f, 2.5f, 0}, "VEC3", true);
    const int ribbonIndices = g.indices({0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5});
    const int joints = g.shorts({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int weights = g.floats({1, 0, 0, 0, 1, 0, 0, 0, .5f, .5f, 0, 0, .5f, .5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int bind = g.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.5f, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}, "MAT4");
    const int swayTimes = g.floats({0, 0.75f, 1.5f, 2.25f, 3}, "SCALAR");
    std::vector<float> sway;
    for (float deg : {0.0f, 40.0f, 0.0f, -40.0f, 0.0f}) sway.insert(sway.end(), {0, 0, std::sin(deg * 3.14159265f / 360), std::cos(deg * 3.14159265f / 360)});
    const int swayRotations = g.floats(sway, "VEC4");
    auto n = [](int v) { return std::to_string(v); };
    std::ofstream(argv[1]) << g.json(
        "\"meshes\":[{\"name\":\"pyramid\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
        "},\"indices\":" + std::to_string(indices) + ",\"material\":0}]},{\"name\":\"ribbon\",\"primitives\":[{\"attributes\":"
        "{\"POSITION\":" + n(ribbon) + ",\"JOINTS_0\":" + n(joints) + ",\"WEIGHTS_0\":" + n(weights) + "},\"indices\":" +
        n(ribbonIndices) + ",\"material\":1}]}],\"skins\":[{\"joints\":[3,4],\"inverseBindMatrices\":" + n(bind) + "}],"
        "\"materials\":[{\"name\":\"sand\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.9,0.7,0.3,1]}},"
        "{\"name\":\"ribbon\",\"doubleSided\":true,\"emissiveFactor\":[0.05,0.25,0.1],\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.2,0.8,0.3,1]}}],"
        "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,\"aspectRatio\":1.3333333,\"znear\":0.1,\"zfar\":100}}],"
        "\"extensionsUsed\":[\"KHR_lights_punctual\"],\"extensions\":{\"KHR_lights_punctual\":{\"lights\":"
        "[{\"name\":\"lamp\",\"type\":\"point\",\"intensity\":20}]}},"
        "\"nodes\":[{\"name\":\"pyramid\",\"mesh\":0,\"children\":[3]},{\"name\":\"main\",\"camera\":0,\"translation\":[0,1.5,6],\"rotation\":[-0.0998,0,0,0.995]},"
        "{\"name\":\"lamp\",\"translation\":[2,3,3],\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},"
        "{\"name\":\"stalk\",\"translation\":[0,1.5,0],\"children\":[4]},{\"name\":\"tip\",\"translation\":[0,0.5,0]},"
        "{\"name\":\"ribbon\",\"mesh\":1,\"skin\":0}],"
        "\"scenes\":[{\"nodes\":[0,1,2,5]}],\"scene\":0,"
        "\"animations\":[{\"name\":\"turn\",\"samplers\":[{\"input\":" + std::to_string(times) + ",\"output\":" +
        std::to_string(rotations) + "},{\"input\":" + n(swayTimes) + ",\"output\":" + n(swayRotations) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}},"
        "{\"sampler\":1,\"target\":{\"node\":4,\"path\":\"rotation\"}}]}]");
    return 0;
}
