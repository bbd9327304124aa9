/*
 * Sorts and edits the keys of the keyframe tracks and keeps two companion lists in step with them:
 * the editor ids and, for rotations, the arcs between neighbouring keys. Edits work by index and
 * leave the order alone; sortKeys then restores the time order that evaluation relies on. A
 * rotation track rebuilds its arcs after sorting, since an arc belongs to a pair of neighbours.
 */
#include "anim/tracks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Strict weak order on key times: NaN times (a script can compute 0/0) go last, so sorting
// stays well defined whatever the script passed.
inline bool earlier(float a, float b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

}  // namespace

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::sortKeys() {
    if (origins_.empty()) {
        std::stable_sort(keys_.begin(), keys_.end(),
                         [](const Key& a, const Key& b) { return earlier(a.time, b.time); });
        return;
    }
    // The same stable order, carrying each key's origin along.
    origins_.resize(keys_.size(), 0);
    // Sorting indices lets keys and origins move by one permutation: times 3, 1, 2 give the order
    // 1, 2, 0, so the new key 0 is the old key 1.
    std::vector<std::size_t> order(keys_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return earlier(keys_[a].time, keys_[b].time);
    });
    std::vector<Key> keys(keys_.size());
    std::vector<std::uint32_t> origins(keys_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        keys[i] = keys_[order[i]];
        origins[i] = origins_[order[i]];
    }
    keys_ = std::move(keys);
    origins_ = std::move(origins);
}

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::readKey(std::size_t i, float* out) const {
    if (i < keys_.size()) std::memcpy(out, &keys_[i], sizeof(Key));
}

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::writeKey(std::size_t i, const float* in) {
    if (i < keys_.size()) std::memcpy(&keys_[i], in, sizeof(Key));
}

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::appendKey(const float* in, std::uint32_t origin) {
    Key key;
    std::memcpy(&key, in, sizeof(Key));
    keys_.push_back(key);
    // Appending with origin 0 leaves an empty list empty. The first other origin pads it: a fourth
    // key with origin 7 makes it 0, 0, 0, 7.
    if (origin != 0 || !origins_.empty()) {
        origins_.resize(keys_.size() - 1, 0);
        origins_.push_back(origin);
    }
}

template <class Key, int Kind>
void KeyTrackOf<Key, Kind>::eraseKey(std::size_t i) {
    if (i >= keys_.size()) return;
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
    // The list can be shorter than the keys, as addKey does not extend it.
    if (i < origins_.size()) origins_.erase(origins_.begin() + static_cast<std::ptrdiff_t>(i));
}

void KeyTrack::setOriginAt(std::size_t i, std::uint32_t origin) {
    if (i >= keyCount()) return;
    if (origins_.size() <= i) origins_.resize(keyCount(), 0);
    origins_[i] = origin;
}

std::size_t KeyTrack::findOrigin(std::uint32_t origin) const {
    for (std::size_t i = 0; i < origins_.size(); ++i)
        if (origins_[i] == origin) return i;
    return keyCount();
}

// The members defined above are instantiated here for other files to link with, so a new key type
// needs its own line.
template class KeyTrackOf<FloatKey, 0>;
template class KeyTrackOf<VectorKey, 1>;
template class KeyTrackOf<QuaternionKey, 2>;
template class KeyTrackOf<ColourKey, 6>;

void QuaternionTrack::sortKeys() {
    // The qualified call runs the base sort; a plain sortKeys() would call this override again
    // without end.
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
    KeyTrackOf::sortKeys();
    // Must run in ascending order: key i - 1 is already absolute when key i is multiplied. Three
    // keys of 90 degrees about one axis become 90, 180 and 270. A second call would accumulate
    // again.
    for (std::size_t i = 1; i < keys_.size(); ++i) {
        const TrackQuaternion q = multiply(rotationOf(keys_[i - 1]), rotationOf(keys_[i]));
        keys_[i].x = q.x;
        keys_[i].y = q.y;
        keys_[i].z = q.z;
        keys_[i].w = q.w;
    }
    makeArcs();
}
