/*
 * Builds a morph mesh in one pass over its payload, called through readMorphMesh. Frames come
 * first, because their vertex count bounds the face corners that follow. Corners are then split
 * into further vertices, all frames growing in step with the texture coordinates, so one index
 * list serves each frame. Grouping by material waits for the split, which rewrites corners, and
 * the summed normals are scaled to unit length last. A helper that fails with an empty problem
 * means the payload ran short.
 */
#include "scene/y3d_morph.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scene/y3d_cursor.h"

namespace {

// Frames times final vertices, above which a morph mesh is refused (positions and normals
// take 24 bytes each).
constexpr std::uint64_t kMaxMorphVectors = 16u << 20;
constexpr std::uint32_t kMaxVertices = 65536;  // corners are 16-bit indices

// Swapping the first two corners turns the winding around; the texture corners are swapped alike,
// so each stays with its position.
struct MorphFace {
    std::uint16_t corner[3];    // b, a, c
    std::uint16_t texCorner[3]; // tb, ta, tc
    std::uint16_t material;
    std::uint16_t smoothing;
};

// The unit normal in the stored order b, a, c: with b at 0,0,0, a at 1,0,0 and c at 0,1,0 the
// edges 1,0,0 and -1,1,0 give 0,0,1.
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
    // Ten bytes a face cover three corners, the material and the smoothing group, so this test
    // also keeps a huge count from driving the resize.
    if (!in.fits(n, 10)) return in.refuse(), false;
    faces.resize(n);
    for (MorphFace& f : faces) {
        const std::uint16_t a = in.u16(), b = in.u16(), c = in.u16();
        f.corner[0] = b;
        f.corner[1] = a;
        f.corner[2] = c;
        // Later steps index positions by these corners without a test, so a bad one ends the read
        // here.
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
        // Without texture vertices the payload holds no texture corners, so none are read;
        // splitCorners then uses 0,0 and ignores these zeros.
        if (t == 0) {
            f.texCorner[0] = f.texCorner[1] = f.texCorner[2] = 0;
            continue;
        }
        const std::uint16_t ta = in.u16(), tb = in.u16(), tc = in.u16();
        f.texCorner[0] = tb;
        f.texCorner[1] = ta;
        f.texCorner[2] = tc;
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
// or the texture coordinates differ from the vertex's first use.
bool splitCorners(MeshNode& mesh, std::vector<MorphFace>& faces,
                  const std::vector<D3DXVECTOR2>& uvs, std::string& problem) {
    const std::size_t vertexCount = mesh.texCoords.size();
    // An int holds 0 to 65535 and the -1 mark. Vertices made by a split get no entry and are not
    // shared: if vertex 5 first serves group 1, two later corners of group 2 on it make two new
    // vertices.
    std::vector<int> use(vertexCount, -1);  // smoothing group of the first use, -1 free
    std::vector<D3DXVECTOR3> normal(mesh.frames.size());
    for (MorphFace& f : faces) {
        for (std::size_t k = 0; k < mesh.frames.size(); ++k)
            normal[k] = faceNormal(mesh.frames[k].positions, f);
        for (int i = 0; i < 3; ++i) {
            const std::uint16_t K = f.corner[i];
            const D3DXVECTOR2 uv = uvs.empty() ? D3DXVECTOR2{0, 0} : uvs[f.texCorner[i]];
            const D3DXVECTOR2 have = mesh.texCoords[K];
            if (use[K] == -1) {
                use[K] = f.smoothing;
                for (std::size_t k = 0; k < mesh.frames.size(); ++k) mesh.frames[k].normals[K] = normal[k];
                mesh.texCoords[K] = uv;
            } else if (use[K] == f.smoothing && have.x == uv.x && have.y == uv.y) {
                // Unit normals are summed, so each face weighs the same whatever its area.
                for (std::size_t k = 0; k < mesh.frames.size(); ++k)
                    mesh.frames[k].normals[K] = mesh.frames[k].normals[K] + normal[k];
            } else {
                if (mesh.texCoords.size() == kMaxVertices) {
                    problem = "its split vertices exceed 65536";
                    return false;
                }
                for (std::size_t k = 0; k < mesh.frames.size(); ++k) {
                    MorphFrame& frame = mesh.frames[k];
                    frame.positions.push_back(frame.positions[K]);
                    frame.normals.push_back(normal[k]);
                }
                f.corner[i] = static_cast<std::uint16_t>(mesh.texCoords.size());
                mesh.texCoords.push_back(uv);
            }
        }
    }
    return true;
}

// Needs at least one face, which readFaces ensures. The stable sort keeps file order within a
// material: faces with materials 2, 0, 2 become a group for 0 with one face and a group for 2 with
// two.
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

bool readFrames(Y3dCursor& in, MeshNode& mesh, std::string& problem) {
    const std::uint32_t v = in.u32();
    const std::uint32_t f = in.u32();
    if (!in.ok()) return false;
    if (v > kMaxVertices) {
        problem = "it has " + std::to_string(v) + " vertices, more than 65536";
        return false;
    }
    if (f == 0) {
        problem = "it has no frames";
        return false;
    }
    // A frame takes a 4-byte time and 12 bytes a vertex, 1204 bytes for 100 vertices; the count is
    // tested before the frames are allocated.
    if (!in.fits(f, 4 + 12ull * v)) return in.refuse(), false;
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

bool readMorphMesh(Y3dCursor& in, MeshNode& mesh, std::string& problem) {
    std::vector<MorphFace> faces;
    std::vector<D3DXVECTOR2> uvs;
    bool ok = readFrames(in, mesh, problem) &&
              readFaces(in, static_cast<std::uint32_t>(mesh.texCoords.size()), faces, uvs, problem);
    if (ok) {
        // The worst case gives each corner a vertex of its own: 100 vertices and 200 faces count
        // as 700. At the full 65536 vertices, 256 frames just pass. Testing before the split
        // refuses the mesh before that memory is taken.
        const std::uint64_t most =
            std::min<std::uint64_t>(kMaxVertices, mesh.texCoords.size() + 3ull * faces.size());
        if (most * mesh.frames.size() > kMaxMorphVectors) {
            problem = "its frames and vertices exceed the size a morph mesh may have";
            ok = false;
        }
    }
    ok = ok && splitCorners(mesh, faces, uvs, problem);
    // Nothing has been put into groups or vertices at this point, so only these two need clearing.
    if (!ok) {
        mesh.frames.clear();
        mesh.texCoords.clear();
        return false;
    }
    buildGroups(mesh, faces);
    for (MorphFrame& frame : mesh.frames)
        for (D3DXVECTOR3& n : frame.normals) D3DXVec3Normalize(&n, &n);
    const MorphFrame& first = mesh.frames.front();
    mesh.vertices.resize(mesh.texCoords.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
        mesh.vertices[i] = {first.positions[i], first.normals[i], mesh.texCoords[i].x,
                            mesh.texCoords[i].y};
    return true;
}
