/*
 * Builds a mesh's geometry from a morph payload read through a cursor. The stages run in a fixed
 * order: frames come first, because they set the vertex count that face corners are checked
 * against, then faces, corner splitting, grouping by material and normalising. The texture
 * coordinate array doubles as the record of the current vertex count, and each frame's arrays are
 * grown to match it. A failing stage stops the chain, and the entry function drops the frames and
 * coordinates built so far.
 */
#include "scene/y3d_morph.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scene/y3d_budget.h"
#include "scene/y3d_cursor.h"

using y3d::kMaxMeshVertices;

namespace {

// corner[i] and texCorner[i] describe the same corner, both in the swapped order, so splitCorners
// can index them with one i. It rewrites corner when a corner gets its own vertex.
struct MorphFace {
    std::uint16_t corner[3];    // b, a, c
    std::uint16_t texCorner[3]; // tb, ta, tc
    std::uint16_t material;
    std::uint16_t smoothing;
};

// Crosses the edge from corner 0 to 1 with the edge from 1 to 2, so the stored order decides the
// side. Corners (0,0,0), (1,0,0), (0,1,0) give edges (1,0,0) and (-1,1,0) and the normal (0,0,1).
D3DXVECTOR3 faceNormal(const std::vector<D3DXVECTOR3>& p, const MorphFace& f) {
    D3DXVECTOR3 e1 = p[f.corner[1]] - p[f.corner[0]];
    D3DXVECTOR3 e2 = p[f.corner[2]] - p[f.corner[1]];
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    return *D3DXVec3Normalize(&n, &n);
}

bool readFaces(Y3dCursor& in, std::uint32_t vertexCount, std::vector<MorphFace>& faces,
               std::vector<D3DXVECTOR2>& uvs, std::string& problem) {
    const std::uint32_t n = in.u32();
    // Ten bytes per face are three corners, a material and a smoothing group of two bytes each.
    // Refusing leaves problem empty, which marks the payload as short.
    if (!in.fits(n, 10)) return in.refuse(), false;
    faces.resize(n);
    for (MorphFace& f : faces) {
        const std::uint16_t a = in.u16(), b = in.u16(), c = in.u16();
        f.corner[0] = b;
        f.corner[1] = a;
        f.corner[2] = c;
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
            problem = "a face corner lies at or past its " + std::to_string(vertexCount) +
                      " vertices";
            return false;
        }
    }
    for (MorphFace& f : faces) f.material = in.u16();
    for (MorphFace& f : faces) f.smoothing = in.u16();
    const std::uint32_t t = in.u32();
    if (!in.fits(t, 8)) return in.refuse(), false;
    uvs.resize(t);
    for (D3DXVECTOR2& uv : uvs) uv = {in.f32(), in.f32()};
    for (MorphFace& f : faces) {
        // Without texture vertices the payload has no texture corners, so none are read.
        if (t == 0) {
            f.texCorner[0] = f.texCorner[1] = f.texCorner[2] = 0;
            continue;
        }
        const std::uint16_t ta = in.u16(), tb = in.u16(), tc = in.u16();
        f.texCorner[0] = tb;
        f.texCorner[1] = ta;
        f.texCorner[2] = tc;
        // Texture corners were not covered by the earlier size checks, so a read may fail here;
        // that case is left to the ok() test after the loop.
        if (in.ok() && (ta >= t || tb >= t || tc >= t)) {
            problem = "a texture corner lies at or past its " + std::to_string(t) +
                      " texture vertices";
            return false;
        }
    }
    if (!in.ok()) return false;
    if (n == 0) problem = "it has no faces";
    return n != 0;
}

// Step 5 of the build: corners take their vertex, or a new one where the smoothing group
// or the texture coordinates differ from the vertex's first use. Which corner takes which
// vertex depends on neither positions nor normals, so it is settled first, the copies are
// charged at once and made in place, and the face normals then added to every corner (a
// vertex's normals start at zero, so its first face's normal is its own).
bool splitCorners(MeshNode& mesh, std::vector<MorphFace>& faces,
                  const std::vector<D3DXVECTOR2>& uvs, Y3dBudget& budget, std::string& problem) {
    const std::size_t vertexCount = mesh.texCoords.size();
    // An int, so that -1 cannot equal any 16-bit smoothing group.
    std::vector<int> use(vertexCount, -1);  // smoothing group of the first use, -1 free
    std::vector<std::uint16_t> copyOf;      // the vertex each split copies, in split order
    for (MorphFace& f : faces) {
        for (int i = 0; i < 3; ++i) {
            const std::uint16_t K = f.corner[i];
            const D3DXVECTOR2 uv = uvs.empty() ? D3DXVECTOR2{0, 0} : uvs[f.texCorner[i]];
            const D3DXVECTOR2 have = mesh.texCoords[K];
            if (use[K] == -1) {
                use[K] = f.smoothing;
                mesh.texCoords[K] = uv;
            } else if (use[K] != f.smoothing || have.x != uv.x || have.y != uv.y) {
                if (mesh.texCoords.size() == kMaxMeshVertices) {
                    problem = "its split vertices exceed 65536";
                    return false;
                }
                // The new index is the size before the push, and the limit check above keeps it
                // within 16 bits. Copies are not looked up again: if vertex 5 was first used with
                // group 1, two later corners with group 2 get two separate vertices.
                f.corner[i] = static_cast<std::uint16_t>(mesh.texCoords.size());
                mesh.texCoords.push_back(uv);
                copyOf.push_back(K);
            }
        }
    }
    if (!budget.charge(y3d::morphBytes(copyOf.size(), mesh.frames.size()), "its split vertices")) {
        problem = budget.problem();
        return false;
    }
    for (MorphFrame& frame : mesh.frames) {
        frame.positions.reserve(mesh.texCoords.size());
        // Appending in split order puts each copy at the index its corner was given. K is always
        // one of the original vertices.
        for (std::uint16_t K : copyOf) frame.positions.push_back(frame.positions[K]);
        frame.normals.resize(mesh.texCoords.size(), D3DXVECTOR3{0, 0, 0});
    }
    for (const MorphFace& f : faces)
        for (MorphFrame& frame : mesh.frames) {
            const D3DXVECTOR3 n = faceNormal(frame.positions, f);
            for (std::uint16_t corner : f.corner) frame.normals[corner] = frame.normals[corner] + n;
        }
    return true;
}

// Needs at least one face, which readFaces guarantees. It runs after splitCorners, whose vertex
// choices depend on file order; the stable sort keeps that order within a material. Materials 2,
// 0, 2 become two groups, 0 and then 2.
void buildGroups(MeshNode& mesh, std::vector<MorphFace>& faces) {
    std::stable_sort(faces.begin(), faces.end(), [](const MorphFace& a, const MorphFace& b) {
        return a.material < b.material;
    });
    mesh.groups.emplace_back();
    mesh.groups.back().material = faces.front().material;
    for (const MorphFace& f : faces) {
        if (f.material != mesh.groups.back().material) {
            mesh.groups.emplace_back();
            mesh.groups.back().material = f.material;
        }
        for (std::uint16_t c : f.corner) mesh.groups.back().indices.push_back(c);
    }
}

bool readFrames(Y3dCursor& in, MeshNode& mesh, Y3dBudget& budget, std::string& problem) {
    const std::uint32_t v = in.u32();
    const std::uint32_t f = in.u32();
    if (!in.ok()) return false;
    if (v > kMaxMeshVertices) {
        problem = "it has " + std::to_string(v) + " vertices, more than 65536";
        return false;
    }
    if (f == 0) {
        problem = "it has no frames";
        return false;
    }
    // A frame is a 4-byte time and 12 bytes per vertex, so 100 vertices need 1204 bytes. This test
    // and the charge come before any array is sized from the file's counts.
    if (!in.fits(f, 4 + 12ull * v)) return in.refuse(), false;
    if (!budget.charge(y3d::morphBytes(v, f), "its frames")) {
        problem = budget.problem();
        return false;
    }
    mesh.frames.resize(f);
    for (MorphFrame& frame : mesh.frames) {
        frame.time = static_cast<float>(in.i32());
        frame.positions.resize(v);
        for (D3DXVECTOR3& p : frame.positions) p = {in.f32(), in.f32(), in.f32()};
        frame.normals.assign(v, D3DXVECTOR3{0, 0, 0});
    }
    mesh.texCoords.assign(v, D3DXVECTOR2{0, 0});
    return true;
}

}  // namespace

bool readMorphMesh(Y3dCursor& in, MeshNode& mesh, Y3dBudget& budget, std::string& problem) {
    std::vector<MorphFace> faces;
    std::vector<D3DXVECTOR2> uvs;
    bool ok = readFrames(in, mesh, budget, problem) &&
              readFaces(in, static_cast<std::uint32_t>(mesh.texCoords.size()), faces, uvs, problem);
    if (ok && !budget.charge(3ull * faces.size() * y3d::kIndexBytes, "its faces")) {
        problem = budget.problem();
        ok = false;
    }
    ok = ok && splitCorners(mesh, faces, uvs, budget, problem);
    // Vertices and groups are filled only below this point, so clearing these two leaves no
    // geometry behind.
    if (!ok) {
        mesh.frames.clear();
        mesh.texCoords.clear();
        return false;
    }
    buildGroups(mesh, faces);
    // Normals hold sums of unit face normals until now, so each adjoining face weighs the same
    // whatever its area.
    for (MorphFrame& frame : mesh.frames)
        for (D3DXVECTOR3& n : frame.normals) D3DXVec3Normalize(&n, &n);
    // The plain vertex array starts out as the first frame's pose.
    const MorphFrame& first = mesh.frames.front();
    mesh.vertices.resize(mesh.texCoords.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
        mesh.vertices[i] = {first.positions[i], first.normals[i], mesh.texCoords[i].x,
                            mesh.texCoords[i].y};
    return true;
}
