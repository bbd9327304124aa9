// Keyframe tracks: keys added in any order, sorted once, then evaluated every frame.
//
// valueAt(t) on n sorted keys k0..k(n-1):
//   n = 0: the track's no-key value; n = 1 or t <= time of k0: k0; t >= time of k(n-1): k(n-1);
//   otherwise the segment k(i-1), ki with the smallest i >= 1 such that t < time of ki, and
//   linear interpolation (slerp for rotations) with u = (t - time a) / (time b - time a).
// The segment is found by binary search, which gives the same i as a scan from i = 1 on
// sorted keys, equal key times included. Evaluation never allocates.
#pragma once
#include <cstddef>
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
};

class FloatTrack : public KeyTrackOf<FloatKey, 0> {
public:
    float valueAt(float t) const;  // no key: 0
};

class VectorTrack : public KeyTrackOf<VectorKey, 1> {
public:
    TrackVector valueAt(float t) const;  // no key: (0, 0, 0)
};

class QuaternionTrack : public KeyTrackOf<QuaternionKey, 2> {
public:
    TrackQuaternion valueAt(float t) const;  // no key: (0, 0, 0, 1)
    // Sorts, then turns every key from a change relative to the previous key into an absolute
    // rotation: the previous key's accumulated rotation followed by the key's own.
    void accumulateRotations();
};

class ColourTrack : public KeyTrackOf<ColourKey, 6> {
public:
    TrackColour valueAt(float t) const;  // no key: (0, 0, 0, 1)
};

// Rotation helpers with the platform math conventions (quaternions as x, y, z, w).
// slerp takes the shorter arc and falls back to linear weights when 1 - |dot| <= 2^-23;
// multiply(a, b) is rotation a followed by rotation b (Hamilton product b * a).
TrackQuaternion slerp(const TrackQuaternion& a, const TrackQuaternion& b, float u);
TrackQuaternion multiply(const TrackQuaternion& a, const TrackQuaternion& b);
