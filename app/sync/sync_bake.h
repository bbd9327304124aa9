// An editor's track as the script's linear keys on show time, for writing it back: a step
// key becomes a pair of keys one frame apart (the value held, then the next key's), a
// linear key stays as it is, and a smooth or ramp key is followed by the fewest keys on
// rows that keep the track within the tolerance of its curve at every row (one key a row
// where it takes that many).
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "app/sync/sync_track.h"

struct BakedKey {
    double time = 0;
    double value = 0;
};

struct BakeRules {
    double rowsPerSecond = 16;
    double frameSeconds = 1.0 / 60;  // between the two keys of a step
    // Largest distance from a smooth or ramp curve, as a part of its key's change.
    double tolerance = 1.0 / 500;
};

std::vector<BakedKey> bakeSyncTrack(const SyncTrack& track, const BakeRules& rules);

// A linear track's value at t as the script's tracks give it: the first key's before it,
// the last key's after it, between them the segment that ends at the first key after t.
double linearValueAt(std::span<const BakedKey> keys, double t);
