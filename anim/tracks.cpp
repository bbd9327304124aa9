#include "anim/tracks.h"

#include <algorithm>
#include <cmath>

namespace {

// Strict weak order on key times: NaN times (a script can compute 0/0) go last, so sorting
// stays well defined whatever the script passed.
inline bool earlier(float a, float b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

inline float lerp(float a, float b, float u) { return (1.0f - u) * a + u * b; }

// valueAt's rule up to the mix of the segment's two keys; `mix(a, b, u)` makes the value.
template <class Track, class Value, class Mix>
Value evaluate(const Track& track, float t, Value none, Mix mix) {
    const auto& keys = track.keys();
    if (keys.empty()) return none;
    const auto& first = keys.front();
    const auto& last = keys.back();
    // `!(t > first)` also catches a NaN t, which no segment holds.
    if (keys.size() == 1 || !(t > first.time)) return mix(first, first, 0.0f);
    if (t >= last.time) return mix(last, last, 0.0f);
    const std::size_t i = track.segmentEnd(t);
    const auto& a = keys[i - 1];
    const auto& b = keys[i];
    return mix(a, b, (t - a.time) / (b.time - a.time));
}

}  // namespace

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::sortKeys() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key& a, const Key& b) { return earlier(a.time, b.time); });
}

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

template class KeyTrackOf<FloatKey, 0>;
template class KeyTrackOf<VectorKey, 1>;
template class KeyTrackOf<QuaternionKey, 2>;
template class KeyTrackOf<ColourKey, 6>;

float FloatTrack::valueAt(float t) const {
    return evaluate(*this, t, 0.0f, [](const FloatKey& a, const FloatKey& b, float u) {
        return lerp(a.value, b.value, u);
    });
}

TrackVector VectorTrack::valueAt(float t) const {
    return evaluate(*this, t, TrackVector{0, 0, 0},
                    [](const VectorKey& a, const VectorKey& b, float u) {
                        return TrackVector{lerp(a.x, b.x, u), lerp(a.y, b.y, u),
                                           lerp(a.z, b.z, u)};
                    });
}

TrackColour ColourTrack::valueAt(float t) const {
    return evaluate(*this, t, TrackColour{0, 0, 0, 1},
                    [](const ColourKey& a, const ColourKey& b, float u) {
                        return TrackColour{lerp(a.red, b.red, u), lerp(a.green, b.green, u),
                                           lerp(a.blue, b.blue, u), lerp(a.alpha, b.alpha, u)};
                    });
}

namespace {
inline TrackQuaternion rotationOf(const QuaternionKey& k) { return {k.x, k.y, k.z, k.w}; }
}  // namespace

TrackQuaternion QuaternionTrack::valueAt(float t) const {
    const auto& keys = keys_;
    if (keys.empty()) return {0, 0, 0, 1};
    if (keys.size() == 1 || !(t > keys.front().time)) return rotationOf(keys.front());
    if (t >= keys.back().time) return rotationOf(keys.back());
    const std::size_t i = segmentEnd(t);
    const QuaternionKey& a = keys[i - 1];
    const QuaternionKey& b = keys[i];
    const float u = (t - a.time) / (b.time - a.time);
    if (arcsReady_) return slerp(rotationOf(a), rotationOf(b), arcs_[i - 1], u);
    return slerp(rotationOf(a), rotationOf(b), u);
}

void QuaternionTrack::addKey(const QuaternionKey& key) {
    arcsReady_ = false;
    KeyTrackOf::addKey(key);
}

void QuaternionTrack::sortKeys() {
    KeyTrackOf::sortKeys();
    makeArcs();
}

void QuaternionTrack::makeArcs() {
    arcs_.clear();
    arcs_.reserve(keys_.size());
    for (std::size_t i = 1; i < keys_.size(); ++i)
        arcs_.push_back(slerpArc(rotationOf(keys_[i - 1]), rotationOf(keys_[i])));
    arcsReady_ = true;
}

void QuaternionTrack::accumulateRotations() {
    KeyTrackOf::sortKeys();
    for (std::size_t i = 1; i < keys_.size(); ++i) {
        const TrackQuaternion q = multiply(rotationOf(keys_[i - 1]), rotationOf(keys_[i]));
        keys_[i].x = q.x;
        keys_[i].y = q.y;
        keys_[i].z = q.z;
        keys_[i].w = q.w;
    }
    makeArcs();
}
