// Morph targets baked into morph mesh frames: at every sample the weights of the node's
// morph channel mix the targets into the base shape; positions are mirrored and scaled, the
// faces keep their corner order as in plain meshes (the reader swaps the first two).
#include <assimp/anim.h>
#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <cmath>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

const aiMeshMorphAnim* morphChannel(const Converter& c, const aiNode& node) {
    if (!c.animation) return nullptr;
    for (unsigned i = 0; i < c.animation->mNumMorphMeshChannels && c.animation->mMorphMeshChannels; ++i) {
        const aiMeshMorphAnim* ch = c.animation->mMorphMeshChannels[i];
        if (ch && ch->mName == node.mName && ch->mNumKeys > 0 && ch->mKeys) return ch;
    }
    return nullptr;
}

// The weight of every target at source time t (linear between keys, clamped at the ends).
std::vector<float> weightsAt(const aiMeshMorphAnim& ch, unsigned targets, double t) {
    auto of = [&](const aiMeshMorphKey& k) {
        std::vector<float> w(targets, 0.0f);
        for (unsigned j = 0; j < k.mNumValuesAndWeights && k.mValues && k.mWeights; ++j)
            if (k.mValues[j] < targets && std::isfinite(k.mWeights[j])) w[k.mValues[j]] = static_cast<float>(k.mWeights[j]);
        return w;
    };
    const unsigned n = ch.mNumKeys;
    if (n == 1 || !(t > ch.mKeys[0].mTime)) return of(ch.mKeys[0]);
    if (t >= ch.mKeys[n - 1].mTime) return of(ch.mKeys[n - 1]);
    unsigned i = 1;
    while (i < n - 1 && ch.mKeys[i].mTime <= t) ++i;
    const double span = ch.mKeys[i].mTime - ch.mKeys[i - 1].mTime;
    const float u = span > 0 ? static_cast<float>((t - ch.mKeys[i - 1].mTime) / span) : 1.0f;
    std::vector<float> a = of(ch.mKeys[i - 1]);
    const std::vector<float> b = of(ch.mKeys[i]);
    for (unsigned k = 0; k < targets; ++k) a[k] += (b[k] - a[k]) * u;
    return a;
}

}  // namespace

bool writeMorphMesh(Converter& c, const NodeInfo& n, std::vector<int>& chunks, bool& written) {
    written = false;
    if (n.node->mNumMeshes != 1 || n.node->mMeshes[0] >= c.scene.mNumMeshes || !c.scene.mMeshes) return true;
    const aiMesh* m = c.scene.mMeshes[n.node->mMeshes[0]];
    const aiMeshMorphAnim* ch = m && m->mNumAnimMeshes && m->mAnimMeshes ? morphChannel(c, *n.node) : nullptr;
    if (!ch || !m->mVertices || m->mNumVertices == 0 || m->mNumVertices > 65536) return true;
    const std::string name = nodeName(*n.node);
    for (unsigned k = 0; k < m->mNumAnimMeshes; ++k) {
        const aiAnimMesh* t = m->mAnimMeshes[k];
        if (!t || t->mNumVertices != m->mNumVertices || !t->mVertices)
            return c.fail("morph target " + std::to_string(k) + " of mesh \"" + name + "\" does not match its mesh");
        for (unsigned i = 0; i < t->mNumVertices; ++i)
            if (!finite(t->mVertices[i])) return c.fail("morph target of mesh \"" + name + "\" has a position that is not a number");
    }
    Y3dMorphDesc d;
    d.vertexCount = m->mNumVertices;
    const float k = c.options.scale;
    for (std::size_t s = 0; s < c.sampleTicks.size(); ++s) {
        const std::vector<float> w = weightsAt(*ch, m->mNumAnimMeshes, c.sampleTicks[s]);
        Y3dMorphDesc::Frame frame{static_cast<std::int32_t>(s) * c.options.ticksPerFrame, {}};
        for (unsigned i = 0; i < m->mNumVertices; ++i) {
            aiVector3D p = m->mVertices[i];
            for (unsigned t = 0; t < m->mNumAnimMeshes; ++t) p += (m->mAnimMeshes[t]->mVertices[i] - m->mVertices[i]) * w[t];
            p = mirror(p) * k;
            frame.positions.push_back({p.x, p.y, p.z});
        }
        d.frames.push_back(std::move(frame));
    }
    const std::uint16_t material = m->mMaterialIndex < c.scene.mNumMaterials ? static_cast<std::uint16_t>(m->mMaterialIndex) : 0xFFFF;
    for (unsigned f = 0; f < m->mNumFaces && m->mFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) continue;
        Y3dTriangle tri{};
        std::uint16_t* corner[3] = {&tri.a, &tri.b, &tri.c};
        for (int i = 0; i < 3; ++i) {
            if (face.mIndices[i] >= m->mNumVertices) return c.fail("mesh \"" + name + "\": a face uses a vertex past its list");
            *corner[i] = static_cast<std::uint16_t>(face.mIndices[i]);
        }
        d.faces.push_back(tri);
        d.materials.push_back(material);
        d.smoothing.push_back(1);
    }
    if (d.faces.empty()) return true;
    if (m->mTextureCoords[0]) {
        for (unsigned i = 0; i < m->mNumVertices; ++i) d.texVertices.emplace_back(m->mTextureCoords[0][i].x, 1.0f - m->mTextureCoords[0][i].y);
        d.texFaces = d.faces;
    }
    c.writer.beginMorph(d);
    c.writer.nodeHeader(name, n.id, n.parent >= 0 ? c.nodes[n.parent].id : -1, -1, rowMatrix(n.world[0]));
    writeKeys(c, n);
    c.writer.end();
    chunks.push_back(c.meshChunks++);
    written = true;
    c.report.converted.push_back("morph mesh \"" + name + "\": " + std::to_string(d.vertexCount) + " vertices, " +
                                 std::to_string(d.frames.size()) + " frames from " + std::to_string(m->mNumAnimMeshes) + " targets");
    return true;
}

}  // namespace y3dimport
