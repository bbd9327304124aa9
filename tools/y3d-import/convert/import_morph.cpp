// Morph targets and skins baked into morph mesh frames: at every sample the weights of the
// node's morph channel mix the targets into the base shape, then the bones pose it;
// positions are mirrored and scaled, the faces keep their corner order as in plain meshes
// (the reader swaps the first two). The node's meshes become the face groups (by material).
// The format keeps no normals of morph frames: the reader makes them from the posed faces.
#include <assimp/anim.h>
#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <memory>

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
std::vector<float> weightsAt(const aiMeshMorphAnim& ch, unsigned targets, double t, KeyCursor& cursor) {
    auto of = [&](const aiMeshMorphKey& k) {
        std::vector<float> w(targets, 0.0f);
        for (unsigned j = 0; j < k.mNumValuesAndWeights && k.mValues && k.mWeights; ++j)
            if (k.mValues[j] < targets && std::isfinite(k.mWeights[j])) w[k.mValues[j]] = static_cast<float>(k.mWeights[j]);
        return w;
    };
    const unsigned n = ch.mNumKeys;
    if (n == 1 || !(t > ch.mKeys[0].mTime)) return of(ch.mKeys[0]);
    if (t >= ch.mKeys[n - 1].mTime) return of(ch.mKeys[n - 1]);
    const unsigned i = segmentEnd(ch.mKeys, n, t, cursor);
    const double span = ch.mKeys[i].mTime - ch.mKeys[i - 1].mTime;
    const float u = span > 0 ? static_cast<float>((t - ch.mKeys[i - 1].mTime) / span) : 1.0f;
    std::vector<float> a = of(ch.mKeys[i - 1]);
    const std::vector<float> b = of(ch.mKeys[i]);
    for (unsigned k = 0; k < targets; ++k) a[k] += (b[k] - a[k]) * u;
    return a;
}


constexpr unsigned kMaxVertices = y3d::kMaxMeshVertices;

struct Baked {
    const aiMesh* mesh;
    unsigned base;               // its first vertex in the morph mesh
    std::unique_ptr<Skin> skin;  // null for a mesh without bones
};

bool checkTargets(Converter& c, const aiMesh& m, const std::string& name) {
    for (unsigned k = 0; k < m.mNumAnimMeshes && m.mAnimMeshes; ++k) {
        const aiAnimMesh* t = m.mAnimMeshes[k];
        if (!t || t->mNumVertices != m.mNumVertices || !t->mVertices)
            return c.fail("morph target " + std::to_string(k) + " of mesh \"" + name + "\" does not match its mesh");
        for (unsigned i = 0; i < t->mNumVertices; ++i)
            if (!finite(t->mVertices[i])) return c.fail("morph target of mesh \"" + name + "\" has a position that is not a number");
    }
    return true;
}

// The source world transform of every node at source tick t (parents come first).
void sourceWorlds(const Converter& c, double t, std::vector<aiMatrix4x4>& world) {
    world.resize(c.nodes.size());
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        const NodeInfo& n = c.nodes[i];
        world[i] = n.parent >= 0 ? world[n.parent] * sourceLocal(n, t) : sourceLocal(n, t);
    }
}

// Faces of every mesh (offset by its base), their materials, and the texture vertices.
void addFaces(const std::vector<Baked>& meshes, Y3dMorphDesc& d, unsigned& other) {
    bool uv = false;
    for (const Baked& b : meshes) uv = uv || b.mesh->mTextureCoords[0];
    for (const Baked& b : meshes) {
        const aiMesh& m = *b.mesh;
        const auto material = static_cast<std::uint16_t>(m.mMaterialIndex);  // checked before
        for (unsigned f = 0; f < m.mNumFaces; ++f) {
            const aiFace& face = m.mFaces[f];
            if (face.mNumIndices != 3) {
                ++other;
                continue;
            }
            d.faces.push_back({static_cast<std::uint16_t>(b.base + face.mIndices[0]), static_cast<std::uint16_t>(b.base + face.mIndices[1]),
                               static_cast<std::uint16_t>(b.base + face.mIndices[2])});
            d.materials.push_back(material);
            d.smoothing.push_back(1);
        }
        for (unsigned i = 0; uv && i < m.mNumVertices; ++i) {
            const aiVector3D t = m.mTextureCoords[0] ? m.mTextureCoords[0][i] : aiVector3D(0, 0, 0);
            d.texVertices.emplace_back(t.x, 1.0f - t.y);
        }
    }
    if (uv) d.texFaces = d.faces;
}

// One frame: the posed positions of every mesh, mirrored and scaled.
bool bakeFrame(Converter& c, const NodeInfo& n, const std::vector<Baked>& meshes, const aiMeshMorphAnim* ch, double t,
               KeyCursor& cursor, Y3dMorphDesc::Frame& frame) {
    std::vector<aiMatrix4x4> world, bones;
    aiMatrix4x4 meshInverse;
    std::vector<aiVector3D> shape, posed;
    for (const Baked& b : meshes) {
        const aiMesh& m = *b.mesh;
        shape.assign(m.mVertices, m.mVertices + m.mNumVertices);
        if (ch && m.mNumAnimMeshes && m.mAnimMeshes) {
            const std::vector<float> w = weightsAt(*ch, m.mNumAnimMeshes, t, cursor);
            for (unsigned k = 0; k < m.mNumAnimMeshes; ++k)
                for (unsigned i = 0; i < m.mNumVertices; ++i) shape[i] += (m.mAnimMeshes[k]->mVertices[i] - m.mVertices[i]) * w[k];
        }
        if (b.skin) {
            if (world.empty()) {
                sourceWorlds(c, t, world);
                meshInverse = world[static_cast<std::size_t>(&n - c.nodes.data())];
                meshInverse.Inverse();
            }
            posed.resize(shape.size());
            poseSkin(*b.skin, world, meshInverse, shape.data(), m.mNumVertices, bones, posed.data());
            shape.swap(posed);
        }
        for (const aiVector3D& v : shape) {
            const aiVector3D p = mirror(v) * c.options.scale;
            if (!finite(p)) return c.fail("mesh \"" + nodeName(*n.node) + "\" has a posed position that is not a number");
            frame.positions.push_back({p.x, p.y, p.z});
        }
    }
    return true;
}

// What a node's meshes need baked; false when nothing, or when they cannot be one morph
// mesh (reported: they are then drawn as a plain mesh in their rest shape).
struct Plan {
    bool morphs = false, skinned = false;
    unsigned vertices = 0, targets = 0, bones = 0;
};

bool planBake(Converter& c, const std::string& name, const std::vector<const aiMesh*>& sources, const aiMeshMorphAnim* ch,
              Plan& p) {
    for (const aiMesh* m : sources) {
        p.morphs = p.morphs || (ch && m->mNumAnimMeshes && m->mAnimMeshes);
        p.skinned = p.skinned || m->HasBones();
        p.vertices += m->mNumVertices, p.targets = std::max(p.targets, m->mNumAnimMeshes);
        p.bones += m->HasBones() ? m->mNumBones : 0;
    }
    if (!p.morphs && !p.skinned) return false;
    const std::string what = std::string(p.morphs ? "morph targets" : "skin") + " of mesh \"" + name + "\": ";
    if (p.vertices > kMaxVertices || p.vertices == 0) {
        c.report.dropped.push_back(what + "its " + std::to_string(p.vertices) +
                                   " vertices do not fit one morph mesh (1 to 65536), drawn in its rest shape");
        return false;
    }
    // Morph mesh faces name a material by a 16-bit number, with no "none" as plain meshes have.
    for (const aiMesh* m : sources)
        if (m->mMaterialIndex >= c.scene.mNumMaterials || m->mMaterialIndex > 0xFFFE) {
            c.report.dropped.push_back(what + "a morph mesh cannot be without material, drawn in its rest shape");
            return false;
        }
    return true;
}

}  // namespace

bool needsBaking(const Converter& c, const aiNode& node) {
    const aiMeshMorphAnim* ch = morphChannel(c, node);
    for (unsigned i = 0; i < node.mNumMeshes && node.mMeshes; ++i) {
        const aiMesh* m = node.mMeshes[i] < c.scene.mNumMeshes && c.scene.mMeshes ? c.scene.mMeshes[node.mMeshes[i]] : nullptr;
        if (m && (m->HasBones() || (ch && m->mNumAnimMeshes && m->mAnimMeshes))) return true;
    }
    return false;
}

bool writeMorphMesh(Converter& c, const NodeInfo& n, const std::vector<const aiMesh*>& sources, std::vector<int>& chunks,
                    bool& written) {
    written = false;
    const aiMeshMorphAnim* ch = morphChannel(c, *n.node);
    const std::string name = nodeName(*n.node);
    Plan plan;
    if (!planBake(c, name, sources, ch, plan)) return true;
    const bool morphs = plan.morphs;
    const unsigned vertices = plan.vertices;
    // The reader's budget, checked before baking: the faces do not split (one smoothing
    // group, texture corners the same as the vertex corners).
    const std::uint64_t bytes = y3d::morphBytes(vertices, c.sampleTicks.size());
    if (bytes > y3d::kBudgetBytes - std::min(c.writer.budget().used(), y3d::kBudgetBytes))
        return c.fail("mesh \"" + name + "\": " + std::to_string(c.sampleTicks.size()) + " frames of " + std::to_string(vertices) +
                      " vertices would take the scene past " + std::to_string(y3d::kBudgetBytes >> 20) +
                      " MB, what the player reads of one scene (use a lower --fps)");
    std::vector<Baked> meshes;
    unsigned base = 0;
    for (const aiMesh* m : sources) {
        meshes.push_back({m, base, nullptr});
        base += m->mNumVertices;
        if (morphs && !checkTargets(c, *m, name)) return false;
        if (m->HasBones()) {
            meshes.back().skin = std::make_unique<Skin>();
            if (!readSkin(c, *m, name, *meshes.back().skin)) return false;
        }
    }
    Y3dMorphDesc d;
    d.vertexCount = vertices;
    unsigned other = 0;
    addFaces(meshes, d, other);
    if (d.faces.empty()) return true;
    KeyCursor weights;
    weights.ordered = !ch || inTimeOrder(ch->mKeys, ch->mNumKeys);
    for (std::size_t s = 0; s < c.sampleTicks.size(); ++s) {
        d.frames.push_back({static_cast<std::int32_t>(s) * c.options.ticksPerFrame, {}});
        d.frames.back().positions.reserve(vertices);
        if (!bakeFrame(c, n, meshes, morphs ? ch : nullptr, c.sampleTicks[s], weights, d.frames.back())) return false;
    }
    c.writer.beginMorph(d);
    c.writer.nodeHeader(name, n.id, n.parent >= 0 ? c.nodes[n.parent].id : -1, -1, rowMatrix(n.world[0]));
    writeKeys(c, n);
    c.writer.end();
    chunks.push_back(c.meshChunks++);
    written = true;
    if (other) c.report.dropped.push_back(std::to_string(other) + " points or lines of mesh \"" + name + "\": the format holds triangles only");
    std::string from = morphs ? std::to_string(plan.targets) + " targets" : "";
    if (plan.skinned) from += (from.empty() ? "" : " and ") + std::string("a skin of ") + std::to_string(plan.bones) + " bones";
    c.report.converted.push_back("morph mesh \"" + name + "\": " + std::to_string(vertices) + " vertices, " +
                                 std::to_string(meshes.size()) + " source meshes, " + std::to_string(d.frames.size()) + " frames from " + from);
    return true;
}

}  // namespace y3dimport
