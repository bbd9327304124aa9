/*
 * Creates a scene's objects and turns loaded geometry and materials into what the device draws
 * from. The add functions fill the scene's lists. Once a mesh has its vertices and face groups,
 * prepareBuffers computes its bounds and copies vertices and indices into device buffers, while
 * resolveTextures puts texture library indices into a material's maps. An instance gets no buffers
 * of its own: geometry() leads it to the mesh it shares.
 */
#include "scene/scene_graph.h"

#include <cstring>
#include <limits>

#include "resources/buffers/buffer_registry.h"
#include "resources/textures/texture_library.h"

D3DXMATRIX TextureSlot::identityMatrix() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

Y3dScene::Y3dScene() = default;

// `nodes` owns the object and `list` holds a plain pointer to it. That pointer stays valid as
// `nodes` grows, because growth moves the unique_ptr and not the node itself. No parent is linked
// here.
template <class Node>
Node* Y3dScene::addNode(std::vector<Node*>& list) {
    auto node = std::make_unique<Node>();
    Node* raw = node.get();
    nodes.push_back(std::move(node));
    list.push_back(raw);
    return raw;
}

Material* Y3dScene::addMaterial() {
    materials.push_back(std::make_unique<Material>());
    return materials.back().get();
}
MeshNode* Y3dScene::addMesh() { return addNode(meshes); }
LightNode* Y3dScene::addLight() { return addNode(lights); }
CameraNode* Y3dScene::addCamera() { return addNode(cameras); }
DummyNode* Y3dScene::addDummy() { return addNode(dummies); }

CameraNode* Y3dScene::findCamera(const std::string& cameraName) const {
    for (CameraNode* camera : cameras)
        if (camera->name == cameraName) return camera;
    return nullptr;
}

// Follows one step only: an instance whose source is another instance yields null, so instances
// cannot form chains or loops. With three meshes, a sourceIndex of 3 or -1 yields null as well.
MeshNode* MeshNode::geometry(Y3dScene* scene) {
    if (!isInstance) return this;
    if (sourceIndex < 0 || static_cast<std::size_t>(sourceIndex) >= scene->meshes.size())
        return nullptr;
    MeshNode* source = scene->meshes[sourceIndex];
    return source->isInstance ? nullptr : source;
}

namespace {

// Starts inside out so that the first point sets both ends, which is also why add uses separate
// tests rather than else-if. A NaN coordinate fails its comparisons and changes nothing.
struct Box {
    D3DXVECTOR3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    D3DXVECTOR3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    -std::numeric_limits<float>::max()};

    void add(const D3DXVECTOR3& p) {
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }
};

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

}  // namespace

void MeshNode::computeBounds(Y3dScene* scene) {
    MeshNode* g = geometry(scene);
    Box box;
    if (g) {
        for (const MeshVertex& v : g->vertices) box.add(v.position);
        // The box has to cover each frame's shape as well as the base one, since the vertices move
        // between them.
        if (g->isMorph)
            for (const MorphFrame& frame : g->frames)
                for (std::size_t i = 0; i < g->vertices.size() && i < frame.positions.size(); ++i)
                    box.add(frame.positions[i]);
    }
    if (g && g->isMorph) {
        // Half the box's diagonal around its middle: a box from (0,0,0) to (2,4,4) has diagonal 6,
        // giving centre (1,2,2) and radius 3.
        sphereCenter = (box.min + box.max) * 0.5f;
        sphereRadius = distance(box.max, box.min) * 0.5f;
    } else if (g) {
        D3DXComputeBoundingSphere(g->vertices.data(), static_cast<DWORD>(g->vertices.size()),
                                  kMeshVertexFormat, &sphereCenter, &sphereRadius);
    } else {
        sphereCenter = {0, 0, 0};
        sphereRadius = 1;
    }
    const D3DXVECTOR3& lo = box.min;
    const D3DXVECTOR3& hi = box.max;
    // Bit 0 of a corner's index picks the high y, bit 1 the high x and bit 2 the high z, so corner
    // 6 is (hi.x, lo.y, hi.z).
    boxCorners = {{{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                   {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}}};
    farCorner = distance(hi, sphereCenter) > distance(lo, sphereCenter) ? hi : lo;
}

bool FaceGroup::createIndexBuffer(BufferRegistry& buffers, IDirect3DDevice8* device) {
    // The old buffer goes first and the member is set again only after a complete copy, so each
    // failure below leaves the group with null.
    buffers.releaseIndexBuffer(indexBuffer);
    indexBuffer = nullptr;
    const UINT length = static_cast<UINT>(indices.size() * sizeof(std::uint16_t));
    if (length == 0) return false;
    IDirect3DIndexBuffer8* buffer = buffers.createIndexBuffer(
        device, length, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    if (!buffer) return false;
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, length, &data, 0)) || !data) {
        buffers.releaseIndexBuffer(buffer);
        return false;
    }
    std::memcpy(data, indices.data(), length);
    buffer->Unlock();
    indexBuffer = buffer;
    return true;
}

// A mesh whose vertex buffer cannot be made stays undrawable (buffersReady false); a group
// whose index buffer cannot be made is skipped when drawing.
void MeshNode::prepareBuffers(Y3dScene* scene, BufferRegistry& buffers, IDirect3DDevice8* device) {
    computeBounds(scene);
    // An instance is ready as soon as its source exists. Whether the source's own buffers were
    // made is not looked at here.
    if (isInstance) {
        buffersReady = geometry(scene) != nullptr;
        return;
    }
    buffersReady = false;
    buffers.releaseVertexBuffer(vertexBuffer);
    vertexBuffer = nullptr;
    const UINT length = static_cast<UINT>(vertices.size() * sizeof(MeshVertex));
    if (length == 0) return;
    IDirect3DVertexBuffer8* buffer = buffers.createVertexBuffer(
        device, length, D3DUSAGE_WRITEONLY, kMeshVertexFormat, D3DPOOL_MANAGED);
    if (!buffer) return;
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(0, length, &data, 0)) || !data) {
        buffers.releaseVertexBuffer(buffer);
        return;
    }
    std::memcpy(data, vertices.data(), length);
    buffer->Unlock();
    vertexBuffer = buffer;
    for (FaceGroup& group : groups) group.createIndexBuffer(buffers, device);
    buffersReady = true;
}

void resolveTextures(Material& material, TextureLibrary& textures, IDirect3DDevice8* device) {
    TextureSlot& colour = material.maps[MAP_COLOUR];
    const TextureSlot& alpha = material.maps[MAP_ALPHA];
    // One texture stands for both maps and lives in the colour slot; without a colour map the
    // alpha file's name serves for both. hasAlphaTexture is set whatever the load returns, so the
    // material stays in the transparent pass.
    if (alpha.used) {
        colour.texture = textures.addAlphaTexture(device, colour.used ? colour.name : alpha.name,
                                                  alpha.name);
        material.hasAlphaTexture = true;
    } else {
        if (colour.used) colour.texture = textures.addTexture(device, colour.name);
        material.hasAlphaTexture = false;
    }
    TextureSlot& reflection = material.maps[MAP_REFLECTION];
    if (reflection.used) reflection.texture = textures.addTexture(device, reflection.name);
}
