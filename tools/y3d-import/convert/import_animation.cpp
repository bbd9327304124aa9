// Sampling the chosen animation at every frame of the show's frame rate: each node's local
// transform from its channel (or its static matrix), mirrored, scaled and fixed, then the
// world transforms down the hierarchy.
#include <assimp/anim.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

constexpr double kMaxFrames = 1e5;      // about an hour at 30 frames per second
// This is the tighter limit above 200 nodes: with 1000 nodes it allows 20000 frames.
constexpr double kMaxSamples = 2e7;     // frames x nodes
// A position, a rotation and a scale key in the file, and in the player's budget.
constexpr double kKeyBytesPerSample = y3d::kVectorKeySize * 2 + y3d::kQuaternionKeySize;
// keysFit weighs this figure against the player's budget; the file size above serves only the note
// on shared channels.
constexpr double kKeyBudgetPerSample = y3d::kVectorKeyBytes * 2 + y3d::kRotationKeyBytes;

template <class Key>
bool keysFinite(const Key* keys, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (!std::isfinite(keys[i].mTime)) return false;
    return true;
}

// The key segment holding t: clamped at both ends; `mix` interpolates.
template <class Key, class Value, class Mix>
Value valueAt(const Key* keys, unsigned n, double t, Mix mix, KeyCursor& cursor) {
    // Needs at least one key, which sourceLocal checks before calling. The two clamps leave
    // segmentEnd only times strictly between the first and the last key.
    if (n == 1 || t <= keys[0].mTime) return keys[0].mValue;
    if (t >= keys[n - 1].mTime) return keys[n - 1].mValue;
    const unsigned i = segmentEnd(keys, n, t, cursor);
    const double span = keys[i].mTime - keys[i - 1].mTime;
    // Two keys at the same time have no span; 1 then picks the later key instead of dividing by
    // zero. For keys at 10 and 20, t = 12.5 gives 0.25.
    const float u = span > 0 ? static_cast<float>((t - keys[i - 1].mTime) / span) : 1.0f;
    return mix(keys[i - 1].mValue, keys[i].mValue, u);
}

aiVector3D lerp(const aiVector3D& a, const aiVector3D& b, float u) { return a + (b - a) * u; }

// Run on a channel before it is attached to a node. A key time that is NaN would make both clamp
// comparisons in valueAt false, and a bad value would spread through the matrices.
bool channelSound(Converter& c, const aiNodeAnim& ch) {
    const std::string name = ch.mNodeName.C_Str();
    if (!keysFinite(ch.mPositionKeys, ch.mNumPositionKeys) || !keysFinite(ch.mRotationKeys, ch.mNumRotationKeys) ||
        !keysFinite(ch.mScalingKeys, ch.mNumScalingKeys))
        return c.fail("animation of \"" + name + "\" has a key time that is not a number");
    for (unsigned i = 0; i < ch.mNumPositionKeys; ++i)
        if (!finite(ch.mPositionKeys[i].mValue)) return c.fail("animation of \"" + name + "\" has a position key that is not a number");
    for (unsigned i = 0; i < ch.mNumScalingKeys; ++i)
        if (!finite(ch.mScalingKeys[i].mValue)) return c.fail("animation of \"" + name + "\" has a scale key that is not a number");
    for (unsigned i = 0; i < ch.mNumRotationKeys; ++i) {
        const aiQuaternion& q = ch.mRotationKeys[i].mValue;
        if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            return c.fail("animation of \"" + name + "\" has a rotation key that is not a number");
    }
    return true;
}

// Picks the animation, finds the channels, and sets the sample times.
bool chooseAnimation(Converter& c) {
    const aiScene& s = c.scene;
    // A file without an animation still gets one sample at time 0, so the later steps can count on
    // at least one entry.
    c.sampleTicks = {0.0};
    if (s.mNumAnimations == 0 || !s.mAnimations) return true;
    // Tested only once the file is known to hold animations, so a still scene is accepted whatever
    // number was asked for.
    if (c.options.animation < 0 || static_cast<unsigned>(c.options.animation) >= s.mNumAnimations)
        return c.fail("there is no animation " + std::to_string(c.options.animation) + " (the file has " +
                      std::to_string(s.mNumAnimations) + ")");
    for (unsigned i = 0; i < s.mNumAnimations; ++i)
        if (static_cast<int>(i) != c.options.animation && s.mAnimations[i])
            c.report.dropped.push_back("animation " + std::to_string(i) + " \"" + s.mAnimations[i]->mName.C_Str() +
                                       "\": the format holds one animation (pick it with --animation)");
    const aiAnimation* a = s.mAnimations[c.options.animation];
    if (!a) return true;
    c.animation = a;
    // A rate of 0, Assimp's value for an unspecified one, becomes 25. NaN also fails the
    // comparison and becomes 25, so the finite test below is left to catch infinity.
    const double perSecond = a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
    if (!std::isfinite(a->mDuration) || a->mDuration < 0 || !std::isfinite(perSecond))
        return c.fail("the animation's duration is not a number");
    // Rounds up so that the last frame reaches the end of the animation, with a small allowance
    // for rounding error. 50 ticks at 25 per second and 30 fps make 60 frames, and 60.0000001 does
    // not become 61.
    const double frames = std::ceil(a->mDuration / perSecond * c.options.fps - 1e-6);
    // Compared while still a double, because converting an out-of-range value to int is undefined.
    if (frames > kMaxFrames || frames * static_cast<double>(c.nodes.size()) > kMaxSamples)
        return c.fail("the animation is too long to sample (" + std::to_string(frames) + " frames)");
    c.lastFrame = frames > 0 ? static_cast<int>(frames) : 0;
    c.sampleTicks.clear();
    // Both ends are included, so 60 frames give 61 sample times. At 25 ticks per second and 30
    // fps, frame 30 lies at tick 25.
    for (int f = 0; f <= c.lastFrame; ++f) c.sampleTicks.push_back(f * perSecond / c.options.fps);
    for (unsigned i = 0; i < a->mNumChannels && a->mChannels; ++i) {
        const aiNodeAnim* ch = a->mChannels[i];
        if (!ch) continue;
        if (!channelSound(c, *ch)) return false;
        bool used = false;
        // Node names may repeat: each node of this name that has no channel yet gets this one, and
        // an earlier channel is not replaced.
        for (NodeInfo& n : c.nodes)
            if (!n.channel && n.node->mName == ch->mNodeName) {
                n.channel = ch, used = true;
                // Worked out once here instead of at every sample; valueAt passes it on to
                // segmentEnd inside the cursor.
                n.positionAt.ordered = inTimeOrder(ch->mPositionKeys, ch->mNumPositionKeys);
                n.rotationAt.ordered = inTimeOrder(ch->mRotationKeys, ch->mNumRotationKeys);
                n.scalingAt.ordered = inTimeOrder(ch->mScalingKeys, ch->mNumScalingKeys);
            }
        if (!used) c.report.dropped.push_back(std::string("animation channel \"") + ch->mNodeName.C_Str() + "\": no node of that name");
    }
    if (a->mNumMeshChannels)
        c.report.dropped.push_back("vertex animation of animation \"" + std::string(a->mName.C_Str()) + "\": not converted");
    c.report.converted.push_back("animation \"" + std::string(a->mName.C_Str()) + "\": " + std::to_string(c.lastFrame) +
                                 " frames at " + std::to_string(c.options.fps) + " per second");
    return true;
}

// FNV-1a over the values that make a key (not its padding).
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
}
std::uint64_t digest(const aiVectorKey* keys, unsigned n, std::uint64_t h) {
    // Time and value are hashed as separate runs because padding bytes may differ between equal
    // keys. Passing h through chains the three key lists of a channel into one digest.
    for (unsigned i = 0; i < n; ++i) h = mix(mix(h, &keys[i].mTime, 8), &keys[i].mValue, sizeof(aiVector3D));
    return h;
}
std::uint64_t digest(const aiQuatKey* keys, unsigned n, std::uint64_t h) {
    for (unsigned i = 0; i < n; ++i) h = mix(mix(h, &keys[i].mTime, 8), &keys[i].mValue, sizeof(aiQuaternion));
    return h;
}

template <class Key>
bool sameKeys(const Key* a, const Key* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (a[i].mTime != b[i].mTime || !(a[i].mValue == b[i].mValue)) return false;
    return true;
}

// The counts are compared first, so the loops over the keys stay within both lists.
bool sameKeys(const aiNodeAnim& a, const aiNodeAnim& b) {
    return a.mNumPositionKeys == b.mNumPositionKeys && a.mNumRotationKeys == b.mNumRotationKeys &&
           a.mNumScalingKeys == b.mNumScalingKeys && sameKeys(a.mPositionKeys, b.mPositionKeys, a.mNumPositionKeys) &&
           sameKeys(a.mRotationKeys, b.mRotationKeys, a.mNumRotationKeys) &&
           sameKeys(a.mScalingKeys, b.mScalingKeys, a.mNumScalingKeys);
}

// Nodes whose channels hold the same keys (the source shares one set of keys between them):
// the format has a track per node and no way to share one, so each keeps a copy; the note
// says how much of the file that is before it is written.
void noteSharedChannels(Converter& c) {
    // Grouping by digest spares comparing every node with every other; the keys themselves are
    // compared only within a group.
    std::unordered_map<std::uint64_t, std::vector<const NodeInfo*>> groups;
    for (const NodeInfo& n : c.nodes) {
        if (!n.channel) continue;
        const aiNodeAnim& ch = *n.channel;
        std::uint64_t h = 0xCBF29CE484222325ull;
        h = digest(ch.mPositionKeys, ch.mNumPositionKeys, h);
        h = digest(ch.mRotationKeys, ch.mNumRotationKeys, h);
        h = digest(ch.mScalingKeys, ch.mNumScalingKeys, h);
        groups[h].push_back(&n);
    }
    for (const auto& [h, nodes] : groups) {
        std::size_t sharing = 0;
        // Different keys can share a digest, so the match is confirmed here. The front node
        // matches itself, which makes 1 the lowest count and 2 the first real sharing.
        for (const NodeInfo* n : nodes) sharing += sameKeys(*n->channel, *nodes.front()->channel);
        if (sharing < 2) continue;
        const aiNodeAnim& ch = *nodes.front()->channel;
        const unsigned keys = std::max({ch.mNumPositionKeys, ch.mNumRotationKeys, ch.mNumScalingKeys});
        // Counts sampled frames, not source keys: a channel with two keys still yields a key of
        // each kind per frame for each node.
        const double bytes = static_cast<double>(sharing) * static_cast<double>(c.sampleTicks.size()) * kKeyBytesPerSample;
        char text[300];
        std::snprintf(text, sizeof text,
                      "%zu nodes (\"%s\" and others) share one animation channel of %u keys; the format keeps a track for "
                      "each node, so their %zu sampled frames take %.1f MB of the file",
                      sharing, nodeName(*nodes.front()->node).c_str(), keys, c.sampleTicks.size(), bytes / (1 << 20));
        c.report.notes.push_back(text);
    }
}

}  // namespace

// The local transform at t, in the animation's ticks, before mirroring and scaling, which
// sampleAnimation applies. A channel replaces the node's matrix instead of adding to it; a kind of
// key the channel lacks comes from that matrix, so a channel with only rotations keeps the node's
// own position and scale.
aiMatrix4x4 sourceLocal(const NodeInfo& n, double t) {
    if (!n.channel) return n.axes * n.node->mTransformation;
    const aiNodeAnim& ch = *n.channel;
    Decomposed base;
    n.node->mTransformation.Decompose(base.scaling, base.rotation, base.position);
    aiVector3D p = ch.mNumPositionKeys ? valueAt<aiVectorKey, aiVector3D>(ch.mPositionKeys, ch.mNumPositionKeys, t, lerp, n.positionAt) : base.position;
    aiVector3D s = ch.mNumScalingKeys ? valueAt<aiVectorKey, aiVector3D>(ch.mScalingKeys, ch.mNumScalingKeys, t, lerp, n.scalingAt) : base.scaling;
    aiQuaternion q = ch.mNumRotationKeys
        ? valueAt<aiQuatKey, aiQuaternion>(ch.mRotationKeys, ch.mNumRotationKeys, t,
              [](const aiQuaternion& a, const aiQuaternion& b, float u) {
                  aiQuaternion r;
                  aiQuaternion::Interpolate(r, a, b, u);
                  return r.Normalize();
              }, n.rotationAt)
        : base.rotation;
    // Normalized again because a key returned by the clamps, or the static rotation, has not
    // passed through the interpolation above.
    return n.axes * aiMatrix4x4(s, q.Normalize(), p);
}

namespace {

// A node's samples: every frame for an animated node or a camera (whose roll follows its
// target), one otherwise.
std::size_t sampleCount(const Converter& c, const NodeInfo& n) {
    // A still node under a moving parent also needs just one, since its world transform is built
    // for every frame from that single local sample.
    return n.channel || n.kind == NodeKind::Camera ? c.sampleTicks.size() : 1;
}

// The keys the nodes will have, against the player's budget for a scene: refused before the
// samples take their memory.
bool keysFit(Converter& c) {
    double bytes = 0;
    std::size_t animated = 0;
    for (const NodeInfo& n : c.nodes) {
        // Must match what writeKeys produces: one position, one rotation and one scale key for
        // each local sample. The sum is a double, so large counts cannot wrap around.
        bytes += static_cast<double>(sampleCount(c, n)) * kKeyBudgetPerSample;
        animated += sampleCount(c, n) > 1;
    }
    if (bytes <= static_cast<double>(y3d::kBudgetBytes)) return true;
    char text[200];
    std::snprintf(text, sizeof text, "the animation's keys (%zu frames of %zu animated nodes) would take the scene past %llu MB, "
                  "what the player reads of one scene (use a lower --fps)",
                  c.sampleTicks.size(), animated, static_cast<unsigned long long>(y3d::kBudgetBytes >> 20));
    return c.fail(text);
}

}  // namespace

bool sampleAnimation(Converter& c) {
    // The order matters: this sets the channels and sample times that noteSharedChannels and
    // keysFit count, and keysFit must pass before the loop below reserves memory.
    if (!chooseAnimation(c)) return false;
    noteSharedChannels(c);
    if (!keysFit(c)) return false;
    const float k = c.options.scale;
    for (NodeInfo& n : c.nodes) {
        const std::size_t count = sampleCount(c, n);
        n.local.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            aiMatrix4x4 m = mirror(sourceLocal(n, c.sampleTicks[i]));
            // Only the translation column is scaled. A factor in the rotation and scale part would
            // multiply again at each level of the hierarchy.
            m.a4 *= k, m.b4 *= k, m.c4 *= k;
            // Matrices act on column vectors here, so n.fix applies first, on the node's own side,
            // and n.childFix last, on the parent's side.
            n.local.push_back(n.childFix * m * n.fix);
            // Tests the finished product, so an overflow caused by the scale factor is caught as
            // well as a bad source matrix.
            if (!finite(n.local.back())) return c.fail("node \"" + nodeName(*n.node) + "\" has a transform that is not a number");
        }
    }
    // World transforms at every sample (nodes come after their parents).
    for (NodeInfo& n : c.nodes) {
        n.world.resize(c.sampleTicks.size());
        for (std::size_t i = 0; i < c.sampleTicks.size(); ++i) {
            // A node with a single local sample reuses it for every frame, as the index is held at
            // 0; a node sampled per frame has an entry for each i. The parent's world list must
            // already be filled.
            const aiMatrix4x4& l = n.local[std::min(i, n.local.size() - 1)];
            n.world[i] = n.parent >= 0 ? c.nodes[n.parent].world[i] * l : l;
        }
    }
    return true;
}

// Position, rotation (each key relative to the previous key's orientation) and scale keys.
void writeKeys(Converter& c, const NodeInfo& n) {
    std::vector<Y3dVectorKey> position, scale;
    std::vector<Y3dQuaternionKey> rotation;
    // Assimp's default quaternion is the identity, so the first key holds the node's full
    // orientation.
    aiQuaternion previous;
    for (std::size_t i = 0; i < n.local.size(); ++i) {
        const Decomposed d = decompose(n.local[i]);
        // Output ticks, unrelated to the source ticks in sampleTicks: with 10 ticks per frame,
        // sample 3 gets time 30.
        const std::int32_t time = static_cast<std::int32_t>(i) * c.options.ticksPerFrame;
        position.push_back({time, d.position.x, d.position.y, d.position.z});
        scale.push_back({time, d.scaling.x, d.scaling.y, d.scaling.z});
        aiQuaternion inverse = previous;
        inverse.Conjugate();
        // The turn that takes the previous orientation to this one, so multiplying each key onto
        // the left of the running product restores the orientation. Orientations of 30 and then 50
        // degrees about one axis are written as 30 and 20. The conjugate is the inverse only for
        // unit quaternions.
        aiQuaternion relative = d.rotation * inverse;
        relative.Normalize();
        // A quaternion and its negative are the same rotation; a w of at least 0 selects the
        // shorter way round, so a turn of 350 degrees becomes 10 degrees the other way.
        if (relative.w < 0) relative = aiQuaternion(-relative.w, -relative.x, -relative.y, -relative.z);
        rotation.push_back({time, relative.x, relative.y, relative.z, relative.w});
        // Keeps the absolute orientation, not the relative one just written, since the next key is
        // measured from it.
        previous = d.rotation;
    }
    // The three lists have equal length and times; a node with one local sample writes a single
    // key of each kind at time 0.
    c.writer.positionKeys(position);
    c.writer.rotationKeys(rotation);
    c.writer.scaleKeys(scale);
}

}  // namespace y3dimport
