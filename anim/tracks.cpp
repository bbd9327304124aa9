/*
 * Sorts a track's keys by time and, for rotations, rebuilds the per-segment arcs that evaluation
 * reads, so sorting belongs after the last addKey and before the first valueAt.
 */
#include "anim/tracks.h"

#include <algorithm>
#include <cmath>

namespace {

// Strict weak order on key times: NaN times (a script can compute 0/0) go last, so sorting
// stays well defined whatever the script passed.
inline bool earlier(float a, float b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

}  // namespace

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::sortKeys() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key& a, const Key& b) { return earlier(a.time, b.time); });
}

// sortKeys is defined only in this file, so each key type and kind number used elsewhere needs its
// instantiation here.
template class KeyTrackOf<FloatKey, 0>;
template class KeyTrackOf<VectorKey, 1>;
template class KeyTrackOf<QuaternionKey, 2>;
template class KeyTrackOf<ColourKey, 6>;

void QuaternionTrack::sortKeys() {
    KeyTrackOf::sortKeys();
    makeArcs();
}

void QuaternionTrack::makeArcs() {
    using trackdetail::rotationOf;
    arcs_.clear();
    arcs_.reserve(keys_.size());
    for (std::size_t i = 1; i < keys_.size(); ++i)
        arcs_.push_back(slerpArc(rotationOf(keys_[i - 1]), rotationOf(keys_[i])));
}

void QuaternionTrack::accumulateRotations() {
    using trackdetail::rotationOf;
    // The base sort, as arcs made now would describe the relative keys; makeArcs runs once the
    // keys are absolute.
    KeyTrackOf::sortKeys();
    for (std::size_t i = 1; i < keys_.size(); ++i) {
        // Key i - 1 is already absolute here, so the loop must ascend, and a second call would
        // accumulate again.
        const TrackQuaternion q = multiply(rotationOf(keys_[i - 1]), rotationOf(keys_[i]));
        keys_[i].x = q.x;
        keys_[i].y = q.y;
        keys_[i].z = q.z;
        keys_[i].w = q.w;
    }
    makeArcs();
}
