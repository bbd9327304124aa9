// Fixture files of the importer's tests.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "tools/y3d-import/gltf_text.h"

namespace importtest {

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A quad from (-1, -1) to (1, 1) at z = 0 facing +z, as mesh 0 with material 0; `more`
// continues the document after "meshes".
inline std::string quadMesh(Gltf& g) {
    const int p = g.floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", true);
    const int uv = g.floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
    const int i = g.indices({0, 1, 2, 0, 2, 3});
    return "\"meshes\":[{\"name\":\"quad\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) +
           ",\"TEXCOORD_0\":" + std::to_string(uv) + "},\"indices\":" + std::to_string(i) + ",\"material\":0}]}]";
}

}  // namespace importtest
