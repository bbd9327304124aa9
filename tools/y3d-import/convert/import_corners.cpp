// A mesh without normals is drawn with flat faces (as its formats and the tools that wrote it
// draw it): every face corner gets its own vertex here, so that the reading step's face
// normals give each corner the normal of its own face, and its vertex joining then merges
// only the corners that are alike in every attribute, normal included.
#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <cstdint>
#include <vector>

#include "tools/y3d-import/convert/import_scene.h"

namespace {

// More corners than this are left shared (a vertex number must stay far from the top bit,
// which the library's joining uses as a mark).
constexpr std::uint64_t kMaxCorners = 1u << 30;

// `array` (one value per old vertex, or null) replaced by one value per corner.
template <class T>
void gather(T*& array, const std::vector<unsigned>& from) {
    if (!array) return;
    T* out = new T[from.size()];
    for (std::size_t i = 0; i < from.size(); ++i) out[i] = array[from[i]];
    delete[] array;
    array = out;
}

// Points and lines have no normals.
bool hasPolygons(const aiMesh& m) {
    for (unsigned f = 0; f < m.mNumFaces && m.mFaces; ++f)
        if (m.mFaces[f].mNumIndices >= 3) return true;
    return false;
}

// Corner i of the new mesh comes from vertex from[i]; false (the mesh left as it is, for
// the converter's checks to name) when an index, weight or morph target does not fit it.
bool cornerSources(const aiMesh& m, std::vector<unsigned>& from) {
    if (!m.mVertices || !m.mFaces) return false;
    std::uint64_t corners = 0;
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices && !face.mIndices) return false;
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            if (face.mIndices[i] >= m.mNumVertices) return false;
        corners += face.mNumIndices;
    }
    if (corners > kMaxCorners) return false;
    for (unsigned b = 0; b < m.mNumBones; ++b) {
        const aiBone* bone = m.mBones ? m.mBones[b] : nullptr;
        if (!bone || (bone->mNumWeights && !bone->mWeights)) return false;
        for (unsigned w = 0; w < bone->mNumWeights; ++w)
            if (bone->mWeights[w].mVertexId >= m.mNumVertices) return false;
    }
    for (unsigned k = 0; k < m.mNumAnimMeshes; ++k) {
        const aiAnimMesh* t = m.mAnimMeshes ? m.mAnimMeshes[k] : nullptr;
        if (!t || t->mNumVertices != m.mNumVertices) return false;
    }
    from.clear();
    from.reserve(corners);
    for (unsigned f = 0; f < m.mNumFaces; ++f)
        for (unsigned i = 0; i < m.mFaces[f].mNumIndices; ++i) from.push_back(m.mFaces[f].mIndices[i]);
    return true;
}

// Each bone weight of a vertex goes to every corner made from it.
void remapWeights(aiBone& bone, const std::vector<unsigned>& from, unsigned vertices) {
    std::vector<unsigned> first(std::size_t{vertices} + 1, 0), corners(from.size());
    for (unsigned v : from) ++first[v + 1];
    for (unsigned v = 0; v < vertices; ++v) first[v + 1] += first[v];
    std::vector<unsigned> next(first.begin(), first.end() - 1);
    for (std::size_t c = 0; c < from.size(); ++c) corners[next[from[c]]++] = static_cast<unsigned>(c);
    std::vector<aiVertexWeight> weights;
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        const aiVertexWeight& vw = bone.mWeights[w];
        for (unsigned i = first[vw.mVertexId]; i < first[vw.mVertexId + 1]; ++i) weights.emplace_back(corners[i], vw.mWeight);
    }
    delete[] bone.mWeights;
    bone.mNumWeights = static_cast<unsigned>(weights.size());
    bone.mWeights = new aiVertexWeight[weights.size()];
    for (std::size_t i = 0; i < weights.size(); ++i) bone.mWeights[i] = weights[i];
}

template <class Mesh>
void gatherVertexData(Mesh& m, const std::vector<unsigned>& from) {
    gather(m.mVertices, from);
    gather(m.mNormals, from);
    gather(m.mTangents, from);
    gather(m.mBitangents, from);
    for (auto*& colours : m.mColors) gather(colours, from);
    for (auto*& uv : m.mTextureCoords) gather(uv, from);
    m.mNumVertices = static_cast<unsigned>(from.size());
}

void separate(aiMesh& m, const std::vector<unsigned>& from) {
    for (unsigned b = 0; b < m.mNumBones; ++b) remapWeights(*m.mBones[b], from, m.mNumVertices);
    for (unsigned k = 0; k < m.mNumAnimMeshes; ++k) gatherVertexData(*m.mAnimMeshes[k], from);
    gatherVertexData(m, from);
    unsigned corner = 0;
    for (unsigned f = 0; f < m.mNumFaces; ++f)
        for (unsigned i = 0; i < m.mFaces[f].mNumIndices; ++i) m.mFaces[f].mIndices[i] = corner++;
}

}  // namespace

bool separateCorners(aiScene& scene) {
    bool allSeparate = true;
    std::vector<unsigned> from;
    for (unsigned i = 0; i < scene.mNumMeshes && scene.mMeshes; ++i) {
        aiMesh* m = scene.mMeshes[i];
        if (!m || m->mNormals || !hasPolygons(*m)) continue;
        if (cornerSources(*m, from)) separate(*m, from);
        else allSeparate = false;
    }
    return allSeparate;
}
