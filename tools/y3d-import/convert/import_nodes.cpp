// The node list: which source nodes become meshes, cameras, lights or dummies, their ids
// and parents, and the local frames that make cameras and lights face along their -y axis.
#include <assimp/scene.h>

#include <cmath>
#include <functional>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

constexpr int kMaxDepth = 1000;  // the player's hierarchy limit

bool identity(const aiMatrix4x4& m) { return m.IsIdentity(); }

// Columns: the format's local x, y, z axes in the source node's (mirrored) frame, so that
// local -y is `forward` and local z is as close to `up` as it can be.
aiMatrix4x4 frameFacing(aiVector3D forward, aiVector3D up, const aiVector3D& at) {
    aiMatrix4x4 f;
    if (forward.SquareLength() == 0) forward = {0, 0, 1};
    forward.Normalize();
    up -= forward * (up * forward);
    if (up.SquareLength() < 1e-12f) {
        up = std::fabs(forward.y) < 0.9f ? aiVector3D(0, 1, 0) : aiVector3D(1, 0, 0);
        up -= forward * (up * forward);
    }
    up.Normalize();
    const aiVector3D y = -forward, x = y ^ up;
    f.a1 = x.x, f.b1 = x.y, f.c1 = x.z;
    f.a2 = y.x, f.b2 = y.y, f.c2 = y.z;
    f.a3 = up.x, f.b3 = up.y, f.c3 = up.z;
    f.a4 = at.x, f.b4 = at.y, f.c4 = at.z;
    return f;
}

const aiNode* findNode(const aiNode* n, const std::string& name, int depth = 0) {
    if (!n || depth > kMaxDepth) return nullptr;
    if (name == n->mName.C_Str()) return n;
    for (unsigned i = 0; i < n->mNumChildren && n->mChildren; ++i)
        if (const aiNode* f = findNode(n->mChildren[i], name, depth + 1)) return f;
    return nullptr;
}

void classify(Converter& c, NodeInfo& info) {
    const aiScene& s = c.scene;
    const std::string name = info.node->mName.C_Str();
    const float k = c.options.scale;
    for (unsigned i = 0; i < s.mNumCameras && s.mCameras; ++i) {
        const aiCamera* cam = s.mCameras[i];
        if (!cam || name != cam->mName.C_Str()) continue;
        info.kind = NodeKind::Camera, info.index = i;
        const aiVector3D at = fromGltf(s) ? aiVector3D(0, 0, 0) : mirror(cam->mPosition) * k;
        info.fix = frameFacing(mirror(cam->mLookAt), mirror(cam->mUp), at);
        return;
    }
    for (unsigned i = 0; i < s.mNumLights && s.mLights; ++i) {
        const aiLight* l = s.mLights[i];
        if (!l || name != l->mName.C_Str()) continue;
        if (l->mType != aiLightSource_POINT && l->mType != aiLightSource_SPOT &&
            l->mType != aiLightSource_DIRECTIONAL) {
            c.report.dropped.push_back("light \"" + name + "\": only point, spot and directional lights exist in the format (kept as a dummy)");
            break;
        }
        info.kind = NodeKind::Light, info.index = i;
        info.fix = frameFacing(mirror(l->mDirection), mirror(l->mUp), mirror(l->mPosition) * k);
        return;
    }
    if (info.node->mNumMeshes > 0) info.kind = NodeKind::Mesh;
}

// Formats whose files declare their axes (the library passes them on as metadata and leaves
// the scene as it is): the turn that makes the declared up axis y, the front axis z and the
// remaining one x, as the rest of the converter expects. glTF is y up by definition; other
// readers turn their scenes themselves.
aiMatrix4x4 declaredAxes(Converter& c) {
    const aiScene& s = c.scene;
    aiMatrix4x4 m;
    std::int32_t axis[3] = {0, 1, 2}, sign[3] = {1, 1, 1};  // x, y (up), z (front)
    if (!s.mMetaData || fromGltf(s) || !s.mMetaData->Get("UpAxis", axis[1])) return m;
    s.mMetaData->Get("UpAxisSign", sign[1]);
    s.mMetaData->Get("FrontAxis", axis[2]), s.mMetaData->Get("FrontAxisSign", sign[2]);
    s.mMetaData->Get("CoordAxis", axis[0]), s.mMetaData->Get("CoordAxisSign", sign[0]);
    bool sound = true;
    for (int i = 0; i < 3; ++i) sound = sound && axis[i] >= 0 && axis[i] <= 2 && (sign[i] == 1 || sign[i] == -1);
    sound = sound && axis[0] != axis[1] && axis[1] != axis[2] && axis[0] != axis[2];
    if (!sound) {
        c.report.dropped.push_back("the file's declared axes: not three different axes with signs (kept as they are)");
        return m;
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row][col] = axis[row] == col ? static_cast<float>(sign[row]) : 0.0f;
    if (!m.IsIdentity())
        c.report.converted.push_back(std::string("axes: the file's ") + (sign[1] < 0 ? "-" : "") + "xyz"[axis[1]] +
                                     " up, " + (sign[2] < 0 ? "-" : "") + "xyz"[axis[2]] + " front turned to y up, z front");
    return m;
}

}  // namespace

bool fromGltf(const aiScene& s) {
    aiString format;
    return s.mMetaData && s.mMetaData->Get("SourceAsset_Format", format) &&
           std::string(format.C_Str()).rfind("glTF", 0) == 0;
}

std::string nodeName(const aiNode& n) { return n.mName.length ? n.mName.C_Str() : "node"; }

bool collectNodes(Converter& c) {
    const aiNode* root = c.scene.mRootNode;
    if (!root) return c.fail("the file has no node hierarchy");
    const aiMatrix4x4 axes = declaredAxes(c);
    // A root with nothing of its own is left out: its children become top-level nodes.
    const bool skipRoot = identity(root->mTransformation) && root->mNumMeshes == 0 && axes.IsIdentity();
    std::function<bool(const aiNode*, int, int)> walk = [&](const aiNode* n, int parent, int depth) {
        if (!n) return true;
        if (depth > kMaxDepth) return c.fail("the node hierarchy is deeper than 1000 levels");
        int self = parent;
        if (!(skipRoot && n == root)) {
            NodeInfo info;
            info.node = n;
            info.id = static_cast<int>(c.nodes.size()) + 1;
            info.parent = parent;
            if (n == root) info.axes = axes;
            if (!finite(n->mTransformation)) return c.fail("node \"" + nodeName(*n) + "\" has a matrix that is not a number");
            classify(c, info);
            if (parent >= 0) info.childFix = aiMatrix4x4(c.nodes[parent].fix).Inverse();
            if (info.kind == NodeKind::Camera || info.kind == NodeKind::Light) {
                if (n->mNumMeshes > 0) c.report.dropped.push_back("meshes of \"" + nodeName(*n) + "\": a camera or light node holds no mesh in the format");
            }
            self = static_cast<int>(c.nodes.size());
            c.nodes.push_back(info);
        }
        for (unsigned i = 0; i < n->mNumChildren && n->mChildren; ++i)
            if (!walk(n->mChildren[i], self, depth + 1)) return false;
        return true;
    };
    if (!walk(root, -1, 0)) return false;
    c.nextId = static_cast<int>(c.nodes.size()) + 1;
    // Targets named after the camera or light, as some formats store them.
    for (NodeInfo& info : c.nodes) {
        if (info.kind != NodeKind::Camera && info.kind != NodeKind::Light) continue;
        const aiNode* t = findNode(root, std::string(info.node->mName.C_Str()) + ".Target");
        for (std::size_t i = 0; t && i < c.nodes.size(); ++i)
            if (c.nodes[i].node == t) info.target = static_cast<int>(i);
    }
    return true;
}

Y3dMatrix rowMatrix(const aiMatrix4x4& m) {
    Y3dMatrix r;
    const float cols[4][3] = {{m.a1, m.b1, m.c1}, {m.a2, m.b2, m.c2}, {m.a3, m.b3, m.c3}, {m.a4, m.b4, m.c4}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = cols[i][j];
    return r;
}

}  // namespace y3dimport
