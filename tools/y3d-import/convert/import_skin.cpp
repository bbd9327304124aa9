// Skinned meshes: every vertex posed by its bones, each bone's matrix the bone node's world
// transform at the sample times its offset (mesh space to bone space in the rest pose), the
// weights of a vertex scaled to sum to one. Positions stay in the source's coordinates and
// end in the mesh node's own frame.
#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <cmath>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

constexpr unsigned kMaxBones = 65536;

// The node a bone moves with: its index in the node list, -1 for a root left out of it
// (which stays at the identity); false when no node has the bone's name.
bool boneNode(const Converter& c, const aiString& name, int& index) {
    for (std::size_t i = 0; i < c.nodes.size(); ++i)
        if (c.nodes[i].node->mName == name) return index = static_cast<int>(i), true;
    index = -1;
    return c.scene.mRootNode && c.scene.mRootNode->mName == name;
}

}  // namespace

bool readSkin(Converter& c, const aiMesh& m, const std::string& name, Skin& skin) {
    if (!m.mBones || m.mNumBones > kMaxBones)
        return c.fail("mesh \"" + name + "\" has " + std::to_string(m.mNumBones) + " bones; at most 65536 are read");
    std::vector<std::vector<std::pair<unsigned, float>>> per(m.mNumVertices);
    for (unsigned b = 0; b < m.mNumBones; ++b) {
        const aiBone* bone = m.mBones[b];
        if (!bone) return c.fail("bone " + std::to_string(b) + " of mesh \"" + name + "\" is missing");
        const std::string what = "bone \"" + std::string(bone->mName.C_Str()) + "\" of mesh \"" + name + "\"";
        int node = -1;
        if (!boneNode(c, bone->mName, node)) return c.fail(what + " names no node");
        if (!finite(bone->mOffsetMatrix)) return c.fail(what + " has an offset matrix that is not a number");
        if (bone->mNumWeights && !bone->mWeights) return c.fail(what + " has no weight list");
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            const aiVertexWeight& vw = bone->mWeights[w];
            if (vw.mVertexId >= m.mNumVertices)
                return c.fail(what + " weights vertex " + std::to_string(vw.mVertexId) + " of " + std::to_string(m.mNumVertices));
            if (!std::isfinite(vw.mWeight) || vw.mWeight < 0)
                return c.fail(what + " has a weight that is not a number of 0 or more");
            if (vw.mWeight > 0) per[vw.mVertexId].emplace_back(b, vw.mWeight);
        }
        skin.boneNodes.push_back(node);
        skin.offsets.push_back(bone->mOffsetMatrix);
    }
    skin.first.assign(1, 0);
    for (auto& list : per) {
        double sum = 0;
        for (const auto& i : list) sum += i.second;
        for (const auto& i : list) skin.influences.emplace_back(i.first, static_cast<float>(i.second / sum));
        skin.first.push_back(static_cast<unsigned>(skin.influences.size()));
    }
    return true;
}

void poseSkin(const Skin& skin, const std::vector<aiMatrix4x4>& world, const aiMatrix4x4& meshInverse,
              const aiVector3D* rest, unsigned count, std::vector<aiMatrix4x4>& bones, aiVector3D* out) {
    bones.resize(skin.offsets.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const int node = skin.boneNodes[b];
        bones[b] = node >= 0 ? meshInverse * world[node] * skin.offsets[b] : meshInverse * skin.offsets[b];
    }
    for (unsigned v = 0; v < count; ++v) {
        if (skin.first[v] == skin.first[v + 1]) {
            out[v] = rest[v];  // no bone moves it: it stays with the mesh node
            continue;
        }
        aiVector3D p(0, 0, 0);
        for (unsigned i = skin.first[v]; i < skin.first[v + 1]; ++i)
            p += (bones[skin.influences[i].first] * rest[v]) * skin.influences[i].second;
        out[v] = p;
    }
}

}  // namespace y3dimport
