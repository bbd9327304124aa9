// Any key track's keys seen alike: every key record is its time followed by its components,
// all 32-bit floats, so one stride walks them whatever the track's kind.
#pragma once
#include <cstddef>

class KeyTrack;

struct TrackKeys {
    const float* data = nullptr;  // key i's time at data[i * stride], component c at + 1 + c
    std::size_t count = 0;
    int components = 0;
    int stride = 1;

    float time(std::size_t i) const { return data[i * std::size_t(stride)]; }
    float value(std::size_t i, int c) const { return data[i * std::size_t(stride) + 1 + std::size_t(c)]; }
    // The first key at or after `t` (count when none); keys are sorted by time.
    std::size_t lowerBound(double t) const;
};

// The keys of `track` (none for a null track or a kind this does not know).
TrackKeys trackKeys(const KeyTrack* track);
// Names of the components of a track kind: "x", "y", "z"; "r", "g", "b", "a"; "v".
const char* componentName(int kind, int component);
