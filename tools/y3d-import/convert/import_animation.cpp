// Sampling the chosen animation at every frame of the show's frame rate: each node's local
// transform from its channel (or its static matrix), mirrored, scaled and fixed, then the
// world transforms down the hierarchy.
#include <assimp/anim.h>
#include <assimp/scene.h>

#include <cmath>

#include "tools/y3d-import/convert/import_internal.h"
#include "tools/y3d-import/convert/import_math.h"

namespace y3dimport {
namespace {

// Both limits are doubles because the frame count is compared with them before it is cast to int,
// which a huge value would overflow.
constexpr double kMaxFrames = 1e5;      // about an hour at 30 frames per second
constexpr double kMaxSamples = 2e7;     // frames x nodes

template <class Key>
bool keysFinite(const Key* keys, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (!std::isfinite(keys[i].mTime)) return false;
    return true;
}

// The key segment holding t: clamped at both ends; `mix` interpolates.
template <class Key, class Value, class Mix>
Value valueAt(const Key* keys, unsigned n, double t, Mix mix) {
    // Needs at least one key; sourceLocal checks the count before each call.
    if (n == 1 || t <= keys[0].mTime) return keys[0].mValue;
    if (t >= keys[n - 1].mTime) return keys[n - 1].mValue;
    // Stops at the first key later than t. With keys at 0, 10 and 20 and t = 15, i is 2, the span
    // is 10 and u is 0.5.
    unsigned i = 1;
    while (i < n - 1 && keys[i].mTime <= t) ++i;
    const double span = keys[i].mTime - keys[i - 1].mTime;
    // Two keys at the same time would divide by zero; the later one is taken instead.
    const float u = span > 0 ? static_cast<float>((t - keys[i - 1].mTime) / span) : 1.0f;
    return mix(keys[i - 1].mValue, keys[i].mValue, u);
}

aiVector3D lerp(const aiVector3D& a, const aiVector3D& b, float u) { return a + (b - a) * u; }

// Refuses a channel with any time or value that is not finite, before valueAt compares the times:
// comparisons with NaN are false and would pick a meaningless segment.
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
    // One sample at tick 0 is the default, so a file without animation still gets a transform for
    // each node.
    c.sampleTicks = {0.0};
    if (s.mNumAnimations == 0 || !s.mAnimations) return true;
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
    // A rate of 0 or less counts as not given, and 25 ticks per second are assumed.
    const double perSecond = a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
    if (!std::isfinite(a->mDuration) || a->mDuration < 0 || !std::isfinite(perSecond))
        return c.fail("the animation's duration is not a number");
    // Rounds up so that the last frame reaches the end of the animation: 51 ticks at 25 per second
    // and 30 frames per second are 61.2, hence 62 frames. The small subtraction keeps a whole
    // number with a rounding error just above it from gaining a frame.
    const double frames = std::ceil(a->mDuration / perSecond * c.options.fps - 1e-6);
    if (frames > kMaxFrames || frames * static_cast<double>(c.nodes.size()) > kMaxSamples)
        return c.fail("the animation is too long to sample (" + std::to_string(frames) + " frames)");
    c.lastFrame = frames > 0 ? static_cast<int>(frames) : 0;
    c.sampleTicks.clear();
    // Both ends are included, so there are lastFrame + 1 samples. At 30 frames and 25 ticks per
    // second, frame 30 falls on tick 25.
    for (int f = 0; f <= c.lastFrame; ++f) c.sampleTicks.push_back(f * perSecond / c.options.fps);
    for (unsigned i = 0; i < a->mNumChannels && a->mChannels; ++i) {
        const aiNodeAnim* ch = a->mChannels[i];
        if (!ch) continue;
        if (!channelSound(c, *ch)) return false;
        bool used = false;
        // Goes through all nodes, as several may share the name. A node that already has a channel
        // keeps it.
        for (NodeInfo& n : c.nodes)
            if (!n.channel && n.node->mName == ch->mNodeName) n.channel = ch, used = true;
        if (!used) c.report.dropped.push_back(std::string("animation channel \"") + ch->mNodeName.C_Str() + "\": no node of that name");
    }
    if (a->mNumMeshChannels)
        c.report.dropped.push_back("vertex animation of animation \"" + std::string(a->mName.C_Str()) + "\": not converted");
    c.report.converted.push_back("animation \"" + std::string(a->mName.C_Str()) + "\": " + std::to_string(c.lastFrame) +
                                 " frames at " + std::to_string(c.options.fps) + " per second");
    return true;
}

}  // namespace

// Without a channel the static matrix is used whole. With one, a track that has no keys takes its
// position, scale or rotation from the static matrix's decomposition.
aiMatrix4x4 sourceLocal(const NodeInfo& n, double t) {
    if (!n.channel) return n.axes * n.node->mTransformation;
    const aiNodeAnim& ch = *n.channel;
    Decomposed base;
    n.node->mTransformation.Decompose(base.scaling, base.rotation, base.position);
    aiVector3D p = ch.mNumPositionKeys ? valueAt<aiVectorKey, aiVector3D>(ch.mPositionKeys, ch.mNumPositionKeys, t, lerp) : base.position;
    aiVector3D s = ch.mNumScalingKeys ? valueAt<aiVectorKey, aiVector3D>(ch.mScalingKeys, ch.mNumScalingKeys, t, lerp) : base.scaling;
    aiQuaternion q = ch.mNumRotationKeys
        ? valueAt<aiQuatKey, aiQuaternion>(ch.mRotationKeys, ch.mNumRotationKeys, t,
              [](const aiQuaternion& a, const aiQuaternion& b, float u) {
                  aiQuaternion r;
                  aiQuaternion::Interpolate(r, a, b, u);
                  // Brings the blended quaternion back to unit length, which a rotation needs.
                  return r.Normalize();
              })
        : base.rotation;
    return n.axes * aiMatrix4x4(s, q.Normalize(), p);
}

// Fills local for all nodes first and world afterwards, as a world transform needs the finished
// locals of the node and its ancestors.
bool sampleAnimation(Converter& c) {
    if (!chooseAnimation(c)) return false;
    const float k = c.options.scale;
    for (NodeInfo& n : c.nodes) {
        // A node without a channel does not move and gets a single sample; cameras get one per
        // frame in either case.
        const std::size_t count = n.channel || n.kind == NodeKind::Camera ? c.sampleTicks.size() : 1;
        n.local.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            aiMatrix4x4 m = mirror(sourceLocal(n, c.sampleTicks[i]));
            // Only the translation column depends on the unit of length: a scale of 0.01 turns an
            // offset of 250 into 2.5 and leaves rotation and scaling alone.
            m.a4 *= k, m.b4 *= k, m.c4 *= k;
            // The order matters: fix acts on the node's own side, before its transform, and
            // childFix on the parent's side, after it.
            n.local.push_back(n.childFix * m * n.fix);
            if (!finite(n.local.back())) return c.fail("node \"" + nodeName(*n.node) + "\" has a transform that is not a number");
        }
    }
    // World transforms at every sample (nodes come after their parents).
    for (NodeInfo& n : c.nodes) {
        n.world.resize(c.sampleTicks.size());
        for (std::size_t i = 0; i < c.sampleTicks.size(); ++i) {
            // A node with a single local sample uses it for every frame; its world transform may
            // still change with its parent's.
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
    // Starts as the identity, so the first key holds the full orientation.
    aiQuaternion previous;
    for (std::size_t i = 0; i < n.local.size(); ++i) {
        const Decomposed d = decompose(n.local[i]);
        // Sample 3 at 160 ticks per frame is at time 480.
        const std::int32_t time = static_cast<std::int32_t>(i) * c.options.ticksPerFrame;
        position.push_back({time, d.position.x, d.position.y, d.position.z});
        scale.push_back({time, d.scaling.x, d.scaling.y, d.scaling.z});
        aiQuaternion inverse = previous;
        // For a unit quaternion the conjugate is the inverse, so relative times previous gives the
        // new orientation.
        inverse.Conjugate();
        aiQuaternion relative = d.rotation * inverse;
        relative.Normalize();
        // A quaternion and its negative are the same rotation; w of 0 or more selects the turn of
        // at most 180 degrees. A turn of 270 degrees has w near -0.71 and becomes 90 degrees the
        // other way.
        if (relative.w < 0) relative = aiQuaternion(-relative.w, -relative.x, -relative.y, -relative.z);
        rotation.push_back({time, relative.x, relative.y, relative.z, relative.w});
        // Keeps the sampled orientation rather than a product of the written keys, so rounding
        // does not build up here.
        previous = d.rotation;
    }
    c.writer.positionKeys(position);
    c.writer.rotationKeys(rotation);
    c.writer.scaleKeys(scale);
}

}  // namespace y3dimport
