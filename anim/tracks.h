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
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/keys.h"

class KeyTrack {
public:
    // Kind numbers: FloatTrack 0, VectorTrack 1, QuaternionTrack 2, ColourTrack 6.
    virtual int kind() const = 0;
    virtual ~KeyTrack() = default;

    virtual std::size_t keyCount() const = 0;
    // Ascending key time; stable, so keys with equal times keep their insertion order (a
    // track's default key stays first).
    virtual void sortKeys() = 0;
};

// The last segment end a track found. Relaxed atomic, so that evaluating one track from two
// threads stays defined (each just finds its own segment more often); copies start afresh.
class SegmentHint {
public:
    SegmentHint() = default;
    SegmentHint(const SegmentHint&) {}
    SegmentHint& operator=(const SegmentHint&) { return *this; }
    std::size_t get() const { return end_.load(std::memory_order_relaxed); }
    void set(std::size_t i) const { end_.store(static_cast<std::uint32_t>(i), std::memory_order_relaxed); }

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
    // Keys added after sorting are evaluated without the arcs until the next sort.
    void addKey(const QuaternionKey& key);

private:
    void makeArcs();

    std::vector<SlerpArc> arcs_;  // arcs_[i - 1] for the segment k(i-1), ki, once sorted
    bool arcsReady_ = false;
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
TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b, const SlerpArc& arc,
                      float u);
TrackQuaternion multiply(const TrackQuaternion& a, const TrackQuaternion& b);
