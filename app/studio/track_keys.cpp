/*
 * Gives the keys of a typed track as a flat run of floats without copying them: trackKeys picks
 * the class from the kind, and keysOf points into its keys, so the view lasts only while those
 * keys stay in place.
 */
#include "app/studio/track_keys.h"

#include "anim/tracks.h"

namespace {

template <class Track>
TrackKeys keysOf(const KeyTrack& track, int components) {
    const auto& keys = static_cast<const Track&>(track).keys();
    using Key = typename std::decay_t<decltype(keys)>::value_type;
    // The stride is counted in floats, so a key must fill a whole number of them.
    static_assert(sizeof(Key) % sizeof(float) == 0);
    return TrackKeys{keys.empty() ? nullptr : &keys.front().time, keys.size(), components,
                     int(sizeof(Key) / sizeof(float))};
}

}  // namespace

// Halves the range; of equal times the first wins: for 1, 2, 2, 3 and t = 2 the result is 1.
std::size_t TrackKeys::lowerBound(double t) const {
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (double(time(mid)) < t) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

TrackKeys trackKeys(const KeyTrack* track) {
    if (!track) return {};
    switch (track->kind()) {
    case 0: return keysOf<FloatTrack>(*track, 1);
    case 1: return keysOf<VectorTrack>(*track, 3);
    case 2: return keysOf<QuaternionTrack>(*track, 4);
    case 6: return keysOf<ColourTrack>(*track, 4);
    default: return {};
    }
}

const char* componentName(int kind, int component) {
    static const char* const kVector[] = {"x", "y", "z", "w"};
    static const char* const kColour[] = {"r", "g", "b", "a"};
    if (component < 0 || component > 3) return "?";
    if (kind == 0) return "v";
    return kind == 6 ? kColour[component] : kVector[component];
}
