// Writing the node chunks: meshes (or instances of a mesh written before), cameras with
// their field-of-view and roll keys, lights, dummies.
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

// Writes one chunk per scene node, or several when a mesh has several parts, through the writer in
// the shared Converter. writeNodes walks the nodes in list order and hands each to the function
// for its kind, checking the size budget before each node and once after the last. A chunk is
// begun, given its header, then its keys, then ended. Meshes depend on the order: the first node
// with a given mesh list writes the body, and later ones refer back to it. Losses and results go
// into the report as text, while a false return stops the whole walk.
constexpr float kPi = 3.14159265f;

// The player's horizontal fov for its 4:3 frame, keeping the source's vertical fov there.
float horizontalFov(const aiScene& s, const aiCamera& cam) {
    // glTF scenes carry vertical fov times aspect here, so the division gets the vertical angle
    // back. With 1.6 and aspect 2 the vertical is 0.8 rad, and the 4:3 result is 2 * atan(4/3 *
    // tan 0.4), about 1.03 rad.
    if (fromGltf(s) && cam.mAspect > 0) {
        const float vertical = cam.mHorizontalFOV / cam.mAspect;
        return 2.0f * std::atan(4.0f / 3.0f * std::tan(vertical / 2.0f));
    }
    // Other sources are taken to give half the horizontal angle.
    return 2.0f * cam.mHorizontalFOV;
}

int targetId(const Converter& c, const NodeInfo& n) { return n.target >= 0 ? c.nodes[n.target].id : -1; }

// The header holds the world matrix of the first frame, so `world` must have at least one entry.
// Movement comes from the keys written after it.
void header(Converter& c, const NodeInfo& n, const std::string& name, int id, int parentId) {
    c.writer.nodeHeader(name, id, parentId, targetId(c, n), rowMatrix(n.world[0]));
}

// `parent`, like `target`, is an index into c.nodes, while the file needs the written id; -1 means
// none.
int parentId(const Converter& c, const NodeInfo& n) { return n.parent >= 0 ? c.nodes[n.parent].id : -1; }

// The roll that makes the player's up vector (-sin r, cos r, 0) give the camera the up
// direction `up` when it looks along `ahead`; false when no such roll exists.
bool rollFor(aiVector3D ahead, aiVector3D up, float& roll) {
    ahead.Normalize();
    // Only the part of `up` at right angles to the view counts. If nothing is left, the two are
    // parallel and there is no roll to find.
    up -= ahead * (up * ahead);
    if (up.SquareLength() < 1e-12f) return false;
    up.Normalize();
    const aiVector3D normal = ahead ^ up;
    // The player's up vector has z = 0, so this takes the direction with z = 0 inside the plane of
    // `ahead` and `up`. For ahead (0,0,1) and up (1,0,0) it is (1,0,0), and the roll becomes
    // -pi/2.
    aiVector3D line(normal.y, -normal.x, 0);
    // The normal points along z here, so the plane is z = 0 itself and `up` already lies in it.
    if (line.SquareLength() < 1e-8f) line = {up.x, up.y, 0};
    // Both directions of the line fit the plane; the one on the side of `up` keeps the picture
    // from turning upside down.
    if (line * up < 0) line = -line;
    // A line with no part along `up` runs along the view and cannot set a roll: ahead (1,0,0) with
    // up (0,0,1) ends here. `roll` is then left as the caller set it.
    if (line.SquareLength() < 1e-8f || line * up < 1e-4f * line.Length()) return false;
    roll = std::atan2(-line.x, line.y);
    return true;
}

void writeCamera(Converter& c, const NodeInfo& n) {
    const aiCamera& cam = *c.scene.mCameras[n.index];
    const std::string name = nodeName(*n.node);
    Y3dCameraDesc d;
    d.fov = horizontalFov(c.scene, cam);
    // Written as a negated test so that a NaN also falls back to 90 degrees.
    if (!(d.fov > 0 && d.fov < kPi)) {
        c.report.dropped.push_back("field of view of camera \"" + name + "\": not between 0 and 180 degrees (90 used)");
        d.fov = kPi / 2;
    }
    if (cam.mOrthographicWidth > 0)
        c.report.dropped.push_back("orthographic projection of camera \"" + name + "\": the player draws in perspective");
    // The lower bound keeps the distance above zero for a camera without a look-at vector.
    d.targetDistance = std::max(cam.mLookAt.Length(), 1e-3f) * c.options.scale;
    c.writer.beginCamera(d);
    header(c, n, name, n.id, parentId(c, n));
    writeKeys(c, n);
    std::vector<Y3dFloatKey> rolls;
    bool lost = false;
    float previous = 0;
    for (std::size_t i = 0; i < n.world.size(); ++i) {
        const aiMatrix4x4& w = n.world[i];
        // The camera looks along the negated second column of its world matrix, and its up is the
        // third column.
        aiVector3D ahead(-w.a2, -w.b2, -w.c2);
        if (n.target >= 0) {
            // A target can have fewer frames than the camera; its last matrix then stands for the
            // rest.
            const aiMatrix4x4& t = c.nodes[n.target].world[std::min(i, c.nodes[n.target].world.size() - 1)];
            ahead = aiVector3D(t.a4 - w.a4, t.b4 - w.b4, t.c4 - w.c4);
        }
        // A frame without a valid roll repeats the one before. Otherwise whole turns are added
        // until the step is at most pi, so keys at 3.0 and -3.0 become 3.0 and 3.28 and the camera
        // does not spin round between them.
        float roll = previous;
        if (!rollFor(ahead, aiVector3D(w.a3, w.b3, w.c3), roll)) lost = true;
        while (roll - previous > kPi) roll -= 2 * kPi;
        while (roll - previous < -kPi) roll += 2 * kPi;
        rolls.push_back({static_cast<std::int32_t>(i) * c.options.ticksPerFrame, roll});
        previous = roll;
    }
    if (lost)
        c.report.dropped.push_back("roll of camera \"" + name + "\" where it looks along the up direction's plane: the player's roll cannot give it");
    c.writer.fovKeys({{0, d.fov}});
    c.writer.rollKeys(rolls);
    c.writer.end();
    c.report.converted.push_back("camera \"" + name + "\": horizontal field of view " +
                                 std::to_string(d.fov * 180 / kPi) + " degrees");
}

// Attenuation 1 / (c + l d + q d^2): the format keeps one term, 1.3 / distance.
void attenuation(Converter& c, const aiLight& l, Y3dLightDesc& d, const std::string& name) {
    const float k = c.options.scale;
    if (l.mType == aiLightSource_DIRECTIONAL) return;
    if (l.mAttenuationQuadratic > 0) {
        // Distances grow by the scale k, so the quadratic factor shrinks by k * k and the linear
        // one by k. A quadratic 0.13 at scale 2 becomes 0.0325, which gives distance 40.
        d.attenuationMode = 2, d.attenuationDistance = 1.3f / (l.mAttenuationQuadratic / (k * k));
    } else if (l.mAttenuationLinear > 0) {
        d.attenuationMode = 1, d.attenuationDistance = 1.3f / (l.mAttenuationLinear / k);
    }
    // Counts the terms in use; a constant 1 beside a quadratic term already makes two and is
    // reported.
    const int terms = (l.mAttenuationConstant > 0) + (l.mAttenuationLinear > 0) + (l.mAttenuationQuadratic > 0);
    if (terms > 1)
        c.report.dropped.push_back("attenuation of light \"" + name + "\": only its strongest-falling term is kept");
}

void writeLight(Converter& c, const NodeInfo& n) {
    const aiLight& l = *c.scene.mLights[n.index];
    const std::string name = nodeName(*n.node);
    Y3dLightDesc d;
    // Whatever is neither spot nor directional is written as a point light. The same number picks
    // the name in `kinds` below.
    d.type = l.mType == aiLightSource_SPOT ? 1 : l.mType == aiLightSource_DIRECTIONAL ? 2 : 0;
    d.diffuse = {l.mColorDiffuse.r, l.mColorDiffuse.g, l.mColorDiffuse.b};
    d.ambient = {l.mColorAmbient.r, l.mColorAmbient.g, l.mColorAmbient.b};
    d.specular = {l.mColorSpecular.r, l.mColorSpecular.g, l.mColorSpecular.b};
    attenuation(c, l, d, name);
    if (d.type == 1) {
        // glTF cone angles are measured from the axis, so they are doubled to the full cone: 0.5
        // rad becomes about 57.3 degrees.
        const float full = fromGltf(c.scene) ? 2.0f : 1.0f;
        d.hotspot = full * l.mAngleInnerCone * 180 / kPi;
        d.falloff = full * l.mAngleOuterCone * 180 / kPi;
    }
    c.writer.beginLight(d);
    header(c, n, name, n.id, parentId(c, n));
    writeKeys(c, n);
    c.writer.end();
    static const char* kinds[] = {"point", "spot", "directional"};
    c.report.converted.push_back(std::string(kinds[d.type]) + " light \"" + name + "\"");
}

bool writeMesh(Converter& c, const NodeInfo& n) {
    const std::vector<unsigned> set(n.node->mMeshes, n.node->mMeshes + n.node->mNumMeshes);
    const std::string name = nodeName(*n.node);
    // A mesh that needs baking belongs to this node alone, so it is neither looked up nor
    // remembered for others.
    const bool own = needsBaking(c, *n.node);
    auto found = own ? c.written.end() : c.written.find(set);
    std::vector<int> parts;
    if (found == c.written.end()) {
        if (!writeMeshBody(c, n, parts)) return false;
        // Remembered only after the body succeeded. The key is the ordered list of mesh indices,
        // so the same meshes in another order count as new.
        if (!own) c.written[set] = parts;
        return true;
    }
    // Drawn again by this node: instances of every part.
    for (std::size_t i = 0; i < found->second.size(); ++i) {
        c.writer.beginInstance(static_cast<std::uint32_t>(found->second[i]));
        // The first part takes the node's own id, which children and targets refer to. Further
        // parts get fresh ids and hang below it, named "wheel#2", "wheel#3" and so on.
        const int id = i == 0 ? n.id : c.nextId++;
        NodeInfo part = n;
        // Further parts keep a single identity local matrix, since the node's movement reaches
        // them through their parent.
        if (i > 0) part.local = {aiMatrix4x4()}, part.world = {n.world[0]};
        c.writer.nodeHeader(i == 0 ? name : name + "#" + std::to_string(i + 1), id,
                            i == 0 ? parentId(c, n) : n.id, -1, rowMatrix(n.world[0]));
        writeKeys(c, part);
        c.writer.end();
        ++c.meshChunks;
    }
    c.report.converted.push_back("mesh \"" + name + "\": instance of a mesh written before");
    return true;
}

// The player's reader stops at its budget: a scene past it is not written (and writing stops
// at the first node past it, so the bytes never grow far beyond it).
bool withinBudget(Converter& c) {
    if (!c.writer.budget().passed()) return true;
    return c.fail("the scene is larger than the player reads: " + c.writer.budget().problem());
}

}  // namespace

bool writeNodes(Converter& c) {
    for (const NodeInfo& n : c.nodes) {
        if (!withinBudget(c)) return false;
        switch (n.kind) {
        case NodeKind::Mesh:
            if (!writeMesh(c, n)) return false;
            break;
        case NodeKind::Camera: writeCamera(c, n); break;
        case NodeKind::Light: writeLight(c, n); break;
        case NodeKind::Dummy:
            c.writer.beginDummy();
            header(c, n, nodeName(*n.node), n.id, parentId(c, n));
            writeKeys(c, n);
            c.writer.end();
            break;
        }
    }
    // The check in the loop runs before a node is written, so only this one sees the last node
    // pass the budget.
    return withinBudget(c);
}

}  // namespace y3dimport
