/*
 * Lists what is wrong with a loaded scene as readable lines, without changing it. sceneProblems
 * sends the materials, then each node's values, then the parent links and ids through one Problems
 * collector, which caps the number of lines. The checks mostly report the first fault of a kind
 * per object, so one broken mesh cannot fill the list.
 */
#include "scene/y3d_check.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

bool finite(float v) { return std::isfinite(v); }
bool finite(const D3DXVECTOR3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(const D3DCOLORVALUE& c) { return finite(c.r) && finite(c.g) && finite(c.b) && finite(c.a); }
bool finite(const D3DXMATRIX& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!finite(v)) return false;
    return true;
}

// `ok` judges one key, so the same loop serves float, vector and rotation tracks. A track without
// keys passes.
template <class Track, class Finite>
bool keysFinite(const Track& track, Finite ok) {
    for (const auto& k : track.keys())
        if (!ok(k)) return false;
    return true;
}

// Keeps the first `limit` lines and merely counts the rest. With a limit of 2 and five problems,
// take() gives two lines and "and 3 more problems", so the result can be one line longer than the
// limit. take() moves the lines out, so it is meant to be called once, at the end.
class Problems {
public:
    explicit Problems(std::size_t limit) : limit_(limit) {}
    void add(std::string line) {
        if (lines_.size() < limit_) lines_.push_back(std::move(line));
        else ++more_;
    }
    std::vector<std::string> take() {
        if (more_) lines_.push_back("and " + std::to_string(more_) + " more problems");
        return std::move(lines_);
    }

private:
    std::size_t limit_;
    std::size_t more_ = 0;
    std::vector<std::string> lines_;
};

std::string quoted(const SceneNode& n) { return "\"" + n.name + "\""; }

void checkKeys(const SceneNode& n, const std::string& what, Problems& out) {
    const bool position = keysFinite(n.positionTrack, [](const VectorKey& k) { return finite(k.x) && finite(k.y) && finite(k.z); });
    const bool scale = keysFinite(n.scaleTrack, [](const VectorKey& k) { return finite(k.x) && finite(k.y) && finite(k.z); });
    const bool rotation = keysFinite(n.rotationTrack, [](const QuaternionKey& k) {
        return finite(k.x) && finite(k.y) && finite(k.z) && finite(k.w);
    });
    if (!position) out.add(what + " has a position key that is not finite");
    if (!rotation) out.add(what + " has a rotation key that is not finite");
    if (!scale) out.add(what + " has a scale key that is not finite");
}

void checkMesh(const MeshNode& m, const std::string& what, Problems& out) {
    for (const MeshVertex& v : m.vertices)
        if (!finite(v.position) || !finite(v.normal) || !finite(v.u) || !finite(v.v)) {
            out.add(what + " has a vertex that is not finite");
            // One line is enough for the vertices, but the morph frames below are still checked.
            break;
        }
    for (const MorphFrame& f : m.frames)
        for (const D3DXVECTOR3& p : f.positions)
            if (!finite(p)) {
                out.add(what + " has a morph frame at tick " + std::to_string(static_cast<long long>(f.time)) +
                        " with a position that is not finite");
                // Leaves both loops, so only the first bad frame is named.
                return;
            }
}

void checkLight(const LightNode& l, const std::string& what, Problems& out) {
    if (!finite(l.diffuse) || !finite(l.ambient) || !finite(l.specular) || !finite(l.hotspot) ||
        !finite(l.falloff) || !finite(l.directionScale))
        out.add(what + " has a colour, cone or direction scale that is not finite");
    for (float a : l.attenuation) {
        // NaN and infinity get different messages because an infinite value has a known cause: the
        // stored number is 1.3 / distance, and a distance of 0 makes it infinite.
        if (std::isnan(a)) out.add(what + " has an attenuation distance that is not a number");
        else if (std::isinf(a)) out.add(what + " has an attenuation distance of 0 (1.3 / distance is infinite)");
        else continue;
        // Reached only after a problem was added, since sound values take the `continue`; a light
        // therefore gets at most one attenuation line.
        break;
    }
}

void checkCamera(const CameraNode& c, const std::string& what, Problems& out) {
    if (!finite(c.fov) || !finite(c.targetDistance)) out.add(what + " has a field of view or target distance that is not finite");
    if (!keysFinite(c.fovTrack, [](const FloatKey& k) { return finite(k.value); }))
        out.add(what + " has a field-of-view key that is not finite");
    if (!keysFinite(c.rollTrack, [](const FloatKey& k) { return finite(k.value); }))
        out.add(what + " has a roll key that is not finite");
}

void checkValues(const SceneNode& n, Problems& out) {
    const std::string what = "node " + quoted(n);
    if (!finite(n.world)) out.add(what + " has a matrix that is not finite");
    checkKeys(n, what, out);
    // The casts pick the checks for the node's real kind; a dummy matches none of them and gets
    // just the matrix and key checks above.
    if (auto* m = dynamic_cast<const MeshNode*>(&n)) checkMesh(*m, what, out);
    if (auto* l = dynamic_cast<const LightNode*>(&n)) checkLight(*l, what, out);
    if (auto* c = dynamic_cast<const CameraNode*>(&n)) checkCamera(*c, what, out);
    // Only cameras and lights are reported for this; a mesh or dummy that targets itself passes
    // without a line.
    if (n.target == &n && (dynamic_cast<const CameraNode*>(&n) || dynamic_cast<const LightNode*>(&n)))
        out.add(what + " targets itself");
}

// Nodes whose parent chain comes back to them: each cycle once, by its first node.
void checkCycles(const Y3dScene& scene, Problems& out) {
    // Nodes already walked from an earlier start. A later chain that runs into one stops there,
    // which keeps a cycle from being reported twice and spares walking shared ancestors again.
    std::unordered_set<const SceneNode*> seen;
    for (const auto& owned : scene.nodes) {
        const SceneNode* start = owned.get();
        if (seen.count(start)) continue;
        std::vector<const SceneNode*> chain;
        std::unordered_set<const SceneNode*> onChain;
        for (const SceneNode* n = start; n && n != &scene.root && !seen.count(n); n = n->parent) {
            // Meeting a node already on this chain closes a cycle, which begins at that node and
            // not at the start. With A below B, B below C and C below B, the walk from A gives the
            // chain A, B, C and then meets B, so B and C are named and A is left out.
            if (onChain.count(n)) {
                std::string names;
                std::size_t i = 0;
                while (chain[i] != n) ++i;
                // At most four names are written, to keep the line short for a long cycle.
                for (std::size_t k = i; k < chain.size() && k < i + 4; ++k) names += (k > i ? ", " : "") + quoted(*chain[k]);
                if (chain.size() - i > 4) names += ", ...";
                out.add("nodes " + names + " are parents of each other in a cycle: none of them is drawn");
                break;
            }
            onChain.insert(n);
            chain.push_back(n);
        }
        // Added only after the walk: marking nodes during it would end the loop on the repeated
        // node before the cycle test could see it.
        seen.insert(chain.begin(), chain.end());
    }
}

void checkIds(const Y3dScene& scene, Problems& out) {
    std::unordered_map<std::int32_t, const SceneNode*> first;
    // Ids already reported, so three nodes sharing id 7 give one line, naming the first and the
    // second.
    std::unordered_set<std::int32_t> told;
    for (const auto& n : scene.nodes) {
        // try_emplace leaves an existing entry alone, so `it` keeps pointing to the first node
        // with this id.
        auto [it, fresh] = first.try_emplace(n->id, n.get());
        if (!fresh && told.insert(n->id).second)
            out.add("id " + std::to_string(n->id) + " belongs to nodes " + quoted(*it->second) + " and " + quoted(*n) +
                    ": links to it go to the first");
    }
}

}  // namespace

std::vector<std::string> sceneProblems(const Y3dScene& scene, std::size_t limit) {
    // The limit is shared by all checks in this order, so many bad materials can push cycle and id
    // problems into the final count.
    Problems out(limit);
    for (const auto& m : scene.materials)
        if (!finite(m->diffuse) || !finite(m->ambient) || !finite(m->specular) || !finite(m->emissive) ||
            !finite(m->shininess) || !finite(m->transparency))
            out.add("material \"" + m->name + "\" has a value that is not finite");
    for (const auto& n : scene.nodes) checkValues(*n, out);
    checkCycles(scene, out);
    checkIds(scene, out);
    return out.take();
}
