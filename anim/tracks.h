// Keyframe tracks: keys added in any order, sorted once, then evaluated every frame.
//
// valueAt(t) on n sorted keys k0..k(n-1):
//   n = 0: the track's no-key value; n = 1 or t <= time of k0: k0; t >= time of k(n-1): k(n-1);
//   otherwise the segment k(i-1), ki with the smallest i >= 1 such that t < time of ki, and
//   linear interpolation (slerp for rotations) with u = (t - time a) / (time b - time a).
// The segment is found by binary search, which gives the same i as a scan from i = 1 on
// sorted keys, equal key times included; the segment found last is tried first (and then the
// one after it), as show time mostly moves forward by less than a segment per frame.
// Evaluation never allocates.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/keys.h"

// Values that stand in for components of a track's value while a live editor holds keys for
// them: bit i of `mask` replaces component i (x, y, z; red, green, blue, alpha; a float
// track's value is component 0) by value[i].
struct TrackOverride {
    std::uint32_t mask = 0;
    float value[4] = {};
};

class KeyTrack {
public:
    // Kind numbers: FloatTrack 0, VectorTrack 1, QuaternionTrack 2, ColourTrack 6.
    virtual int kind() const = 0;
    virtual ~KeyTrack() = default;

    virtual std::size_t keyCount() const = 0;
    // Ascending key time; stable, so keys with equal times keep their insertion order (a
    // track's default key stays first).
    virtual void sortKeys() = 0;

    // Keys as plain floats, for editors: the time, then componentCount() values (a float
    // track's value; x, y, z; x, y, z, w; red, green, blue, alpha).
    virtual int componentCount() const = 0;
    virtual void readKey(std::size_t i, float* out) const = 0;
    virtual void writeKey(std::size_t i, const float* in) = 0;
    // At the end; sortKeys puts it in its place.
    virtual void appendKey(const float* in, std::uint32_t origin) = 0;
    virtual void eraseKey(std::size_t i) = 0;

    // An editor's id for each key (0 unless set), kept with its key by sorting and erasing;
    // the track never looks at it.
    std::uint32_t originAt(std::size_t i) const { return i < origins_.size() ? origins_[i] : 0; }
    void setOriginAt(std::size_t i, std::uint32_t origin);
    // The index of the key with that origin, or keyCount() when none has it.
    std::size_t findOrigin(std::uint32_t origin) const;

    // The override valueAt applies, or null (not owned). Evaluation state, as the segment
    // hint is: it leaves the keys as they are, so it may be set on a const track.
    void setOverride(const TrackOverride* o) const { override_ = o; }
    const TrackOverride* trackOverride() const { return override_; }

protected:
    // Empty until an origin is set; then as long as the keys (sortKeys pads it).
    std::vector<std::uint32_t> origins_;

    // valueAt's last step: the components an override holds.
    template <int N>
    void overrideComponents(float (&value)[N]) const {
        if (!override_) return;
        for (int i = 0; i < N; ++i)
            if (override_->mask & (1u << i)) value[i] = override_->value[i];
    }

private:
    mutable const TrackOverride* override_ = nullptr;
};

// The last segment end a track found. Relaxed atomic, so that evaluating one track from two
// threads stays defined (each just finds its own segment more often); copies start afresh.
class SegmentHint {
public:
    SegmentHint() = default;
    SegmentHint(const SegmentHint&) {}
    SegmentHint& operator=(const SegmentHint&) { return *this; }
    std::size_t get() const { return end_.load(std::memory_order_relaxed); }
    void set(std::size_t i) const {
        end_.store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
    }

private:
    mutable std::atomic<std::uint32_t> end_{1};
};

template <class Key, int Kind>
class KeyTrackOf : public KeyTrack {
public:
    int kind() const override { return Kind; }
    std::size_t keyCount() const override { return keys_.size(); }
    void sortKeys() override;

    void addKey(const Key& key) { keys_.push_back(key); }
    int componentCount() const override { return static_cast<int>(sizeof(Key) / sizeof(float)) - 1; }
    void readKey(std::size_t i, float* out) const override;
    void writeKey(std::size_t i, const float* in) override;
    void appendKey(const float* in, std::uint32_t origin) override;
    void eraseKey(std::size_t i) override;
    void reserve(std::size_t count) { keys_.reserve(count); }
    const std::vector<Key>& keys() const { return keys_; }

    // The segment end i of valueAt's rule, for a t strictly inside (time k0, time k(n-1)).
    std::size_t segmentEnd(float t) const;

protected:
    std::vector<Key> keys_;
    SegmentHint hint_;
};

class FloatTrack : public KeyTrackOf<FloatKey, 0> {
public:
    float valueAt(float t) const;  // no key: 0
};

class VectorTrack : public KeyTrackOf<VectorKey, 1> {
public:
    TrackVector valueAt(float t) const;  // no key: (0, 0, 0)
};

// The part of a slerp that depends only on the segment's two keys (the arc angle, its sine,
// the side of the shorter arc, whether the sine weights apply), made once when the keys are
// sorted so that evaluation gives slerp's result bit for bit without its acos and first sine.
struct SlerpArc {
    float theta = 0;
    float sinTheta = 0;
    float sign = 1;
    bool sineWeights = false;
};

class QuaternionTrack : public KeyTrackOf<QuaternionKey, 2> {
public:
    TrackQuaternion valueAt(float t) const;  // no key: (0, 0, 0, 1)
    // Sorts, then turns every key from a change relative to the previous key into an absolute
    // rotation: the previous key's accumulated rotation followed by the key's own.
    void accumulateRotations();
    void sortKeys() override;

private:
    void makeArcs();

    // arcs_[i - 1] for the segment k(i-1), ki, made by every sort; segments of keys added
    // after it have none until the next sort and are evaluated without.
    std::vector<SlerpArc> arcs_;
};

class ColourTrack : public KeyTrackOf<ColourKey, 6> {
public:
    TrackColour valueAt(float t) const;  // no key: (0, 0, 0, 1)
};

// Rotation helpers with the platform math conventions (quaternions as x, y, z, w).
// slerp takes the shorter arc and falls back to linear weights when 1 - |dot| <= 2^-23;
// multiply(a, b) is rotation a followed by rotation b (Hamilton product b * a).
TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b, float u);
// slerp(a, b, u) from the arc of a and b, bit for bit.
SlerpArc slerpArc(const TrackQuaternion& a, const TrackQuaternion& b);
inline TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b,
                             const SlerpArc& arc, float u);
TrackQuaternion multiply(const TrackQuaternion& a, const TrackQuaternion& b);

// Evaluation is inline: it runs for every animated value of every frame.
namespace trackdetail {

inline float lerp(float a, float b, float u) { return (1.0f - u) * a + u * b; }
inline TrackQuaternion rotationOf(const QuaternionKey& k) { return {k.x, k.y, k.z, k.w}; }

// valueAt's rule up to the mix of the segment's two keys; `mix(a, b, i, u)` makes the value
// of the segment ending at key i (a and b the same key, i 0 and u 0 outside the keys).
template <class Track, class Value, class Mix>
Value evaluate(const Track& track, float t, Value none, Mix mix) {
    const auto& keys = track.keys();
    if (keys.empty()) return none;
    const auto& first = keys.front();
    const auto& last = keys.back();
    // `!(t > first)` also catches a NaN t, which no segment holds.
    if (keys.size() == 1 || !(t > first.time)) return mix(first, first, 0, 0.0f);
    if (t >= last.time) return mix(last, last, 0, 0.0f);
    const std::size_t i = track.segmentEnd(t);
    const auto& a = keys[i - 1];
    const auto& b = keys[i];
    return mix(a, b, i, (t - a.time) / (b.time - a.time));
}

}  // namespace trackdetail

template <class Key, int Kind>
std::size_t KeyTrackOf<Key, Kind>::segmentEnd(float t) const {
    const std::size_t n = keys_.size();
    if (n < 2) return n;
    // On sorted keys, time k(i-1) <= t < time ki makes i the smallest end with t < time ki.
    std::size_t i = hint_.get();
    if (i >= 1 && i < n && keys_[i - 1].time <= t) {
        if (t < keys_[i].time) return i;
        if (i + 1 < n && t < keys_[i + 1].time && keys_[i].time <= t) {
            hint_.set(i + 1);
            return i + 1;
        }
    }
    // The first key after k0 whose time is greater than t. For k0 <= t < k(n-1) this lies in
    // [1, n-1]; the clamp keeps unsorted or NaN-laden keys in bounds.
    const auto it = std::upper_bound(keys_.begin() + 1, keys_.end(), t,
                                     [](float v, const Key& k) { return v < k.time; });
    i = std::min(static_cast<std::size_t>(it - keys_.begin()), n - 1);
    hint_.set(i);
    return i;
}

inline float FloatTrack::valueAt(float t) const {
    float v[1] = {trackdetail::evaluate(*this, t, 0.0f,
                                        [](const FloatKey& a, const FloatKey& b, std::size_t, float u) {
                                            return trackdetail::lerp(a.value, b.value, u);
                                        })};
    overrideComponents(v);
    return v[0];
}

inline TrackVector VectorTrack::valueAt(float t) const {
    using trackdetail::lerp;
    const TrackVector r = trackdetail::evaluate(
        *this, t, TrackVector{0, 0, 0},
        [](const VectorKey& a, const VectorKey& b, std::size_t, float u) {
            return TrackVector{lerp(a.x, b.x, u), lerp(a.y, b.y, u), lerp(a.z, b.z, u)};
        });
    if (!trackOverride()) return r;
    float v[3] = {r.x, r.y, r.z};
    overrideComponents(v);
    return {v[0], v[1], v[2]};
}

inline TrackColour ColourTrack::valueAt(float t) const {
    using trackdetail::lerp;
    const TrackColour r = trackdetail::evaluate(
        *this, t, TrackColour{0, 0, 0, 1},
        [](const ColourKey& a, const ColourKey& b, std::size_t, float u) {
            return TrackColour{lerp(a.red, b.red, u), lerp(a.green, b.green, u),
                               lerp(a.blue, b.blue, u), lerp(a.alpha, b.alpha, u)};
        });
    if (!trackOverride()) return r;
    float v[4] = {r.red, r.green, r.blue, r.alpha};
    overrideComponents(v);
    return {v[0], v[1], v[2], v[3]};
}

inline TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b,
                             const SlerpArc& arc, float u) {
    float wa = 1.0f - u, wb = u;
    if (arc.sineWeights) {
        wa = std::sin((1.0f - u) * arc.theta) / arc.sinTheta;
        wb = std::sin(u * arc.theta) / arc.sinTheta;
    }
    wb *= arc.sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

inline TrackQuaternion QuaternionTrack::valueAt(float t) const {
    return trackdetail::evaluate(
        *this, t, TrackQuaternion{0, 0, 0, 1},
        [this](const QuaternionKey& a, const QuaternionKey& b, std::size_t i, float u) {
            using trackdetail::rotationOf;
            if (&a == &b) return rotationOf(a);
            if (i <= arcs_.size()) return slerp(rotationOf(a), rotationOf(b), arcs_[i - 1], u);
            return slerp(rotationOf(a), rotationOf(b), u);
        });
}
