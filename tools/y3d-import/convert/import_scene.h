// Turns a scene read by the asset import library into .y3d bytes: hierarchy, meshes,
// materials, cameras, lights and animation, mirrored from the source's right-handed,
// y-up coordinates into the player's left-handed ones.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct aiScene;

struct ImportOptions {
    int fps = 30;
    int ticksPerFrame = 160;
    float scale = 1.0f;
    int animation = 0;          // which of the source's animations is sampled
    std::string texturePrefix;  // put before every texture file name written
    // --textures: images the player cannot read are named (and written) as PNG files,
    // "wood.tif" as "wood.png".
    bool convertImages = false;
    // --allow-outside: images outside the input's folder may be copied too.
    bool allowOutside = false;
    // The name (without the prefix) planTextures chose for an image, by its source path.
    std::map<std::string, std::string> textureNames;
    // Written as the scene's import record when `recordSource` is not empty: the source
    // and the options that make the scene again (y3d_import_record.h).
    std::string recordSource;
    std::vector<std::string> recordArguments;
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

// The images for --textures: what each file will hold (checked to be an image, converted
// to PNG where its name says so) and under which name in the folder.
struct TextureFile {
    std::string source;  // as the material names it
    std::string name;    // in the folder
    std::vector<std::uint8_t> bytes;
    bool present = false;  // the folder holds these very bytes under that name already
};

// Decides, before the conversion, the images to copy into `folder` and their names:
// files beside the input (only inside `inputFolder` unless options.allowOutside) and images
// stored inside the input file, each decoded first (what is no image is not copied). Two
// images of the same name, or a name the folder holds with other bytes, give the later one
// a name of its own ("wood-2.png"), recorded in options.textureNames and reported in
// report.notes; images that are not copied go to report.dropped.
std::vector<TextureFile> planTextures(const aiScene& scene, const std::string& inputFolder, const std::string& folder,
                                      ImportOptions& options, ImportReport& report);
// Writes the planned files (never over another file: the plan chose free names); false with
// `why` when `folder` cannot be made or a file cannot be written.
bool writeTextures(const std::vector<TextureFile>& files, const std::string& folder, ImportReport& report, std::string& why);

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
