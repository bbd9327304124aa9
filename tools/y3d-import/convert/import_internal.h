// The converter's shared state: the node list in file order and the sampled transforms.
#pragma once
#include <assimp/scene.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scene/y3d_writer.h"
#include "tools/y3d-import/convert/import_scene.h"

namespace y3dimport {

enum class NodeKind { Dummy, Mesh, Camera, Light };

// Where the last search of a key track ended. Sampling at rising times continues from there,
// so a track is walked once however many samples it gives; keys out of time order are
// searched from the start every time, as the plain rule does.
struct KeyCursor {
    unsigned at = 1;
    bool ordered = true;
};

// For t strictly between the first and the last key's time: the smallest i >= 1 with
// t < time of key i, n - 1 at most, as a scan from key 1 finds it.
template <class Key>
unsigned segmentEnd(const Key* keys, unsigned n, double t, KeyCursor& cursor) {
    unsigned i = cursor.ordered && cursor.at < n && keys[cursor.at - 1].mTime <= t ? cursor.at : 1;
    while (i < n - 1 && keys[i].mTime <= t) ++i;
    cursor.at = i;
    return i;
}

template <class Key>
bool inTimeOrder(const Key* keys, unsigned n) {
    for (unsigned i = 1; i < n; ++i)
        if (keys[i].mTime < keys[i - 1].mTime) return false;
    return true;
}

struct NodeInfo {
    const aiNode* node = nullptr;
    int id = 0;
    int parent = -1;  // index into Converter::nodes, -1 for a top-level node
    NodeKind kind = NodeKind::Dummy;
    unsigned index = 0;         // camera or light index in the source scene
    int target = -1;            // node index of a "<name>.Target" node
    aiMatrix4x4 fix;            // local frame of a camera or light (column vectors)
    aiMatrix4x4 childFix;       // inverse of the parent's fix
    const aiNodeAnim* channel = nullptr;
    mutable KeyCursor positionAt, rotationAt, scalingAt;  // in channel's tracks
    aiMatrix4x4 axes;           // the root's turn from the source's declared axes to y up
    std::vector<aiMatrix4x4> local;  // per sample, mirrored, scaled and fixed
    std::vector<aiMatrix4x4> world;
};

struct Converter {
    const aiScene& scene;
    const ImportOptions& options;
    ImportReport& report;
    Y3dWriter writer;
    std::string error;  // first problem found; conversion stops there
    std::vector<NodeInfo> nodes;
    std::vector<double> sampleTicks;  // source animation ticks of every sample
    int lastFrame = 0;
    int meshChunks = 0;                      // mesh, instance and morph chunks written
    std::map<std::vector<unsigned>, std::vector<int>> written;  // mesh set -> chunk indices
    int nextId = 0;
    const aiAnimation* animation = nullptr;  // the one being sampled

    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
};

std::string nodeName(const aiNode& n);
// The name an image of the materials is written under without --textures' choices: its own
// file name, or "textureN.EXT" for image N inside the file; with `convertImages`, kinds the
// player cannot read as ".png".
std::string defaultTextureName(const aiScene& scene, const std::string& source, bool convertImages);
// The colour (diffuse, else base colour), alpha and reflection maps of a material, in the
// order they are written: the format's slot and the path as the source names it.
void forEachMap(const aiMaterial& m, const std::function<void(std::uint16_t slot, const std::string& path)>& use);
// glTF keeps vertical fields of view and half cone angles, and its cameras have no position
// of their own; the library passes on vertical fov x aspect, the half angles, and the node's
// translation as the camera's position.
bool fromGltf(const aiScene& s);
bool collectNodes(Converter& c);
bool sampleAnimation(Converter& c);
bool writeMaterials(Converter& c);
bool writeNodes(Converter& c);
// A node whose meshes have morph targets driven by the animation, or bones: one morph mesh
// chunk with a frame per sample, the meshes its face groups. `written` stays false when the
// node has none of that (or its meshes do not fit one morph mesh, which is reported).
bool writeMorphMesh(Converter& c, const NodeInfo& n, const std::vector<const aiMesh*>& meshes,
                    std::vector<int>& chunks, bool& written);
// Whether the node's meshes have bones or morph targets its weights channel drives: then
// their shape belongs to this node, and another node's use of them is no instance.
bool needsBaking(const Converter& c, const aiNode& node);
bool writeMeshBody(Converter& c, const NodeInfo& n, std::vector<int>& parts);

// One source mesh's skin: the bones' nodes and offset matrices, and for every vertex its
// bones with weights that sum to one (none for a vertex no bone moves).
struct Skin {
    std::vector<int> boneNodes;  // index into Converter::nodes, -1 for a root left out
    std::vector<aiMatrix4x4> offsets;
    std::vector<unsigned> first;  // vertex v's influences are [first[v], first[v + 1])
    std::vector<std::pair<unsigned, float>> influences;  // bone, weight
};
bool readSkin(Converter& c, const aiMesh& m, const std::string& name, Skin& skin);
// The `count` vertices of `rest` posed with the nodes' source world transforms `world`, in
// the frame of the mesh node (`meshInverse` = inverse of its world); `bones` is scratch.
void poseSkin(const Skin& skin, const std::vector<aiMatrix4x4>& world, const aiMatrix4x4& meshInverse,
              const aiVector3D* rest, unsigned count, std::vector<aiMatrix4x4>& bones, aiVector3D* out);
void writeKeys(Converter& c, const NodeInfo& n);
// The node's local transform in the source's own coordinates at source tick t.
aiMatrix4x4 sourceLocal(const NodeInfo& n, double t);
Y3dMatrix rowMatrix(const aiMatrix4x4& m);

}  // namespace y3dimport
