// One node's meshes as .y3d mesh chunks: the source meshes become face groups of one vertex
// list; past 65536 vertices (16-bit indices) the rest goes into extra parts, children of the
// first. Positions and normals are mirrored; triangles keep their corner order, which the
// reader's swap of the first two corners turns into the player's winding.
#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <cmath>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

// checkMesh and addMesh share this limit, so a mesh that passes the check fits whole into an empty
// part and never has to be cut in two.
constexpr unsigned kMaxVertices = 65536;

// The triangles in `groups` index `vertices` from the start of the part, not of their source mesh.
// The int beside them is the material index, -1 for none.
struct Part {
    std::vector<Y3dVertex> vertices;
    std::vector<std::pair<int, std::vector<Y3dTriangle>>> groups;
};

// Normals from the faces (area-weighted) for a mesh that has none. Files come with normals on
// every triangle mesh (readSourceScene makes flat ones); this is for scenes handed over
// otherwise, and on corners apart (separateCorners) it gives the same flat normals.
std::vector<aiVector3D> faceNormals(const aiMesh& m) {
    std::vector<aiVector3D> n(m.mNumVertices, aiVector3D(0, 0, 0));
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices != 3) continue;
        const aiVector3D &a = m.mVertices[face.mIndices[0]], &b = m.mVertices[face.mIndices[1]],
                         &c = m.mVertices[face.mIndices[2]];
        // The cross product is twice as long as the triangle's area, so adding it without
        // normalizing gives large faces more say at a shared vertex.
        const aiVector3D normal = (b - a) ^ (c - a);
        for (int i = 0; i < 3; ++i) n[face.mIndices[i]] += normal;
    }
    // A vertex that no triangle uses, or whose face normals cancel out, gets a unit normal along y
    // instead of one of zero length.
    for (aiVector3D& v : n) v = v.SquareLength() > 0 ? v.NormalizeSafe() : aiVector3D(0, 1, 0);
    return n;
}

// Has to pass before addMesh or writeMorphMesh sees the mesh, since both follow its face indices
// into the vertex list unchecked. Missing normals or texture coordinates are accepted here;
// addMesh fills them in.
bool checkMesh(Converter& c, const aiMesh& m, const std::string& name) {
    if (!m.mVertices && m.mNumVertices) return c.fail("mesh \"" + name + "\" has no vertex positions");
    if (m.mNumVertices > kMaxVertices)
        return c.fail("mesh \"" + name + "\" has " + std::to_string(m.mNumVertices) + " vertices; at most 65536 fit one mesh");
    for (unsigned i = 0; i < m.mNumVertices; ++i) {
        if (!finite(m.mVertices[i])) return c.fail("mesh \"" + name + "\" has a vertex position that is not a number");
        if (m.mNormals && !finite(m.mNormals[i])) return c.fail("mesh \"" + name + "\" has a normal that is not a number");
        if (m.mTextureCoords[0] && !finite(m.mTextureCoords[0][i]))
            return c.fail("mesh \"" + name + "\" has texture coordinates that are not a number");
    }
    if (!m.mFaces && m.mNumFaces) return c.fail("mesh \"" + name + "\" has no face list");
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices && !face.mIndices) return c.fail("mesh \"" + name + "\" has a face without indices");
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            if (face.mIndices[i] >= m.mNumVertices)
                return c.fail("mesh \"" + name + "\": face " + std::to_string(f) + " uses vertex " +
                              std::to_string(face.mIndices[i]) + " of " + std::to_string(m.mNumVertices));
    }
    return true;
}

void addMesh(Converter& c, const aiMesh& m, std::vector<Part>& parts, const std::string& name) {
    // Only the last part is tried. With 40000 vertices in it, a mesh of 25536 still fits (65536
    // exactly), while one of 30000 opens a new part; room left in earlier parts is not used again.
    if (parts.empty() || parts.back().vertices.size() + m.mNumVertices > kMaxVertices) parts.emplace_back();
    Part& part = parts.back();
    // Taken before the vertices are appended, so it is the position of this mesh's first vertex in
    // the part.
    const auto base = static_cast<std::uint32_t>(part.vertices.size());
    const std::vector<aiVector3D> generated = m.mNormals ? std::vector<aiVector3D>{} : faceNormals(m);
    const float k = c.options.scale;
    for (unsigned i = 0; i < m.mNumVertices; ++i) {
        const aiVector3D p = mirror(m.mVertices[i]) * k;
        // faceNormals works in source coordinates, so generated normals are mirrored just like
        // those from the file.
        const aiVector3D n = mirror(m.mNormals ? m.mNormals[i] : generated[i]);
        const aiVector3D uv = m.mTextureCoords[0] ? m.mTextureCoords[0][i] : aiVector3D(0, 0, 0);
        // The v coordinate is turned over: 0.25 becomes 0.75. A mesh without texture coordinates
        // gets (0, 1) at every vertex.
        part.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, uv.x, 1.0f - uv.y});
    }
    // An index past the scene's materials becomes -1, so the group is written without a material
    // and the conversion goes on.
    const int material = m.mMaterialIndex < c.scene.mNumMaterials ? static_cast<int>(m.mMaterialIndex) : -1;
    std::vector<Y3dTriangle> triangles;
    unsigned other = 0;
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices != 3) {
            ++other;
            continue;
        }
        // The casts lose nothing: checkMesh keeps each index below the mesh's vertex count and the
        // part holds at most 65536 vertices, so the largest sum is 65535.
        triangles.push_back({static_cast<std::uint16_t>(base + face.mIndices[0]),
                             static_cast<std::uint16_t>(base + face.mIndices[1]),
                             static_cast<std::uint16_t>(base + face.mIndices[2])});
    }
    if (other) c.report.dropped.push_back(std::to_string(other) + " points or lines of mesh \"" + name + "\": the format holds triangles only");
    if (m.GetNumUVChannels() > 1) c.report.dropped.push_back("texture coordinate sets 2 and up of mesh \"" + name + "\": the format holds one");
    if (!triangles.empty()) part.groups.emplace_back(material, std::move(triangles));
}

}  // namespace

// Checks all of the node's meshes first, then offers them to writeMorphMesh, and packs them into
// plain parts only if that wrote nothing. A false return means c.fail has recorded the reason.
bool writeMeshBody(Converter& c, const NodeInfo& n, std::vector<int>& chunks) {
    const std::string name = nodeName(*n.node);
    std::vector<const aiMesh*> meshes;
    for (unsigned i = 0; i < n.node->mNumMeshes; ++i) {
        const unsigned index = n.node->mMeshes[i];
        const aiMesh* m = index < c.scene.mNumMeshes && c.scene.mMeshes ? c.scene.mMeshes[index] : nullptr;
        if (!m) return c.fail("node \"" + name + "\" uses mesh " + std::to_string(index) + ", which does not exist");
        if (!checkMesh(c, *m, name)) return false;
        meshes.push_back(m);
    }
    bool morphed = false;
    // False is an error. True with `morphed` unset means there was nothing to bake or the meshes
    // do not suit a morph mesh, and the plain path below draws them in their rest shape.
    if (!writeMorphMesh(c, n, meshes, chunks, morphed)) return false;
    if (morphed) return true;
    std::vector<Part> parts;
    for (const aiMesh* m : meshes) addMesh(c, *m, parts, name);
    // A node without meshes still gets one empty chunk, because its children name its id as their
    // parent.
    if (parts.empty()) parts.emplace_back();
    std::size_t faces = 0, vertices = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        c.writer.beginMesh();
        // The first part keeps the id that collectNodes gave the node, which child nodes refer to.
        // Extra parts draw from nextId, which starts past all node ids, so the two cannot collide.
        const int id = i == 0 ? n.id : c.nextId++;
        if (i == 0) {
            c.writer.nodeHeader(name, id, n.parent >= 0 ? c.nodes[n.parent].id : -1, -1, rowMatrix(n.world[0]));
            writeKeys(c, n);
        } else {
            // The copy's only local matrix is the identity: the extra part hangs under the first
            // one, which already carries the node's movement, and keeping the node's own local
            // transform would apply it twice.
            NodeInfo part = n;
            part.local = {aiMatrix4x4()};
            c.writer.nodeHeader(name + "#" + std::to_string(i + 1), id, n.id, -1, rowMatrix(n.world[0]));
            writeKeys(c, part);
        }
        c.writer.vertexList(parts[i].vertices);
        for (const auto& g : parts[i].groups) c.writer.faceList(g.first, g.second), faces += g.second.size();
        vertices += parts[i].vertices.size();
        c.writer.end();
        // Records the running number of this chunk; writeMorphMesh counts with the same counter,
        // so plain and morph meshes share one numbering.
        chunks.push_back(c.meshChunks++);
    }
    c.report.converted.push_back("mesh \"" + name + "\": " + std::to_string(vertices) + " vertices, " +
                                 std::to_string(faces) + " triangles" +
                                 (parts.size() > 1 ? ", " + std::to_string(parts.size()) + " parts" : ""));
    return true;
}

}  // namespace y3dimport
