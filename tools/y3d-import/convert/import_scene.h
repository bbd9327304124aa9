// Turns a scene read by the asset import library into .y3d bytes: hierarchy, meshes,
// materials, cameras, lights and animation, mirrored from the source's right-handed,
// y-up coordinates into the player's left-handed ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct aiScene;

struct ImportOptions {
    int fps = 30;
    int ticksPerFrame = 160;
    float scale = 1.0f;
    int animation = 0;          // which of the source's animations is sampled
    std::string texturePrefix;  // put before every texture file name written
    // --textures: images the player cannot read are named (and written by copyTextures) as
    // PNG files, "wood.tif" as "wood.png".
    bool convertImages = false;
};

struct ImportReport {
    std::vector<std::string> converted;  // "mesh \"box\": 24 vertices, 12 faces, 1 group"
    std::vector<std::string> dropped;    // "line primitives of mesh \"x\": the format holds triangles only"
    // What the user should know before the file is written, whatever --report says ("200
    // nodes share one animation channel ...").
    std::vector<std::string> notes;
    // Images the materials refer to, as the source names them, and the names written.
    std::vector<std::pair<std::string, std::string>> textures;
};

struct ImportResult {
    bool ok = false;
    std::string error;  // when !ok: why the scene cannot be converted
    std::vector<std::uint8_t> bytes;
};

ImportResult convertScene(const aiScene& scene, const ImportOptions& options, ImportReport& report);

// Copies the images of `report.textures` into `folder` under their written names (without
// the prefix): files found beside the input, images stored inside the input file; where the
// written name is a PNG of another kind of source, the image is converted. Images that
// cannot be copied or converted are listed in report.dropped; false only when `folder`
// cannot be made.
bool copyTextures(const aiScene& scene, const std::string& inputFolder, const std::string& folder,
                  const ImportOptions& options, ImportReport& report);

namespace Assimp {
class Importer;
}
// Reads `path` with the post-processing the converter expects (triangles, flat normals where
// the file has none, identical vertices joined, meshes split at 65535 vertices, the
// library's own validation). Null with `error` set when the library rejects the file.
const aiScene* readSourceScene(Assimp::Importer& importer, const std::string& path, std::string& error);

// Gives every face corner of each mesh without normals its own vertex (positions, texture
// coordinates, colours, tangents and morph targets copied, bone weights to every corner of
// their vertex), so that normals made from the faces afterwards are flat. Meshes without
// faces of three corners, and meshes whose indices, weights or targets do not fit their
// vertex list, are left as they are; false when such a mesh with faces is among them.
bool separateCorners(aiScene& scene);
