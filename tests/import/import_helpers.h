// Source files written to a scratch folder, read by the library, converted, and read back by
// the player's own reader with the loader's track preparation.
#pragma once
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "scene/scene_graph.h"
#include "scene/y3d_reader.h"
#include "tests/import/gltf_fixture.h"
#include "tools/y3d-import/convert/import_scene.h"

namespace importtest {

namespace fs = std::filesystem;

inline fs::path scratch() {
    const fs::path p = fs::temp_directory_path() / ("import-test-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

struct Imported {
    std::string error;  // reading or conversion
    ImportReport report;
    std::unique_ptr<Y3dScene> scene;
    std::string damage;

    SceneNode* node(const std::string& name) const {
        for (const auto& n : scene->nodes)
            if (n->name == name) return n.get();
        return nullptr;
    }
};

// Writes `files` (name, text) and imports the first.
inline Imported import(const std::vector<std::pair<std::string, std::string>>& files, const ImportOptions& options = {}) {
    Imported out;
    const fs::path dir = scratch();
    for (const auto& [name, text] : files) writeText((dir / name).string(), text);
    Assimp::Importer importer;
    const aiScene* source = readSourceScene(importer, (dir / files[0].first).string(), out.error);
    if (!source) return out;
    const ImportResult r = convertScene(*source, options, out.report);
    if (!r.ok) {
        out.error = r.error;
        return out;
    }
    Y3dReader reader;
    out.scene = reader.read(r.bytes.data(), r.bytes.size());
    out.damage = reader.damage();
    for (const auto& n : out.scene->nodes) {
        n->positionTrack.sortKeys();
        n->rotationTrack.accumulateRotations();
        n->scaleTrack.sortKeys();
    }
    return out;
}

inline Imported importGltf(const std::string& json, const ImportOptions& options = {}) {
    return import({{"scene.gltf", json}}, options);
}

inline D3DXVECTOR3 transform(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// Where the camera puts a world point on a 640 x 480 frame.
inline D3DXVECTOR3 screen(CameraNode& camera, const D3DXVECTOR3& world) {
    camera.computeView(1, 100);
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &camera.view, &camera.projection);
    const D3DXVECTOR3 ndc = transform(world, viewProjection);
    return {320 * (1 + ndc.x), 240 * (1 - ndc.y), ndc.z};
}

// Quaternion of a turn by `degrees` about an axis, as glTF writes it (x, y, z, w).
inline std::string turn(float ax, float ay, float az, float degrees) {
    const float h = degrees * 3.14159265f / 360.0f, s = std::sin(h);
    return "[" + std::to_string(ax * s) + "," + std::to_string(ay * s) + "," + std::to_string(az * s) + "," +
           std::to_string(std::cos(h)) + "]";
}

}  // namespace importtest
