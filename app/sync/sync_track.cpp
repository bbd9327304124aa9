/*
 * Keeps a track's keys sorted by row with at most one per row, and interpolates between them.
 * Setting, deleting and looking up keys use the same binary search, and valueAt() relies on the
 * order they keep.
 */
#include "app/sync/sync_track.h"

#include <algorithm>
#include <cmath>

namespace {

auto rowOrder = [](const SyncKey& k, std::uint32_t row) { return k.row < row; };

}  // namespace

void SyncTrack::setKey(const SyncKey& key) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key.row, rowOrder);
    if (at != keys_.end() && at->row == key.row)
        *at = key;
    else
        keys_.insert(at, key);
}

void SyncTrack::deleteKey(std::uint32_t row) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), row, rowOrder);
    if (at != keys_.end() && at->row == row) keys_.erase(at);
}

bool SyncTrack::holds(std::uint32_t row) const {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), row, rowOrder);
    return at != keys_.end() && at->row == row;
}

double syncCurve(std::uint8_t interpolation, double t) {
    switch (interpolation) {
        case SYNC_LINEAR: return t;
        case SYNC_SMOOTH: return t * t * (3 - 2 * t);
        case SYNC_RAMP: return t * t;
        default: return 0;
    }
}

double SyncTrack::valueAt(double row) const {
    if (keys_.empty()) return 0;
    // Written as a negation so that a NaN row also gets the first value instead of going on to the
    // search.
    if (!(row > double(keys_.front().row))) return keys_.front().value;
    if (row >= double(keys_.back().row)) return keys_.back().value;
    // The first key after the row; the one before it leads.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), row,
                                       [](double r, const SyncKey& k) { return r < double(k.row); });
    // The returns above leave the row strictly between the first and last key, so next is neither
    // begin nor end.
    const SyncKey& a = *(next - 1);
    const SyncKey& b = *next;
    // Keys at row 4 (value 1, smooth) and row 8 (value 3), asked at row 5: t = 0.25, the curve
    // gives 0.15625, the result is 1.3125.
    const double t = (row - double(a.row)) / double(b.row - a.row);
    return a.value + (double(b.value) - a.value) * syncCurve(a.interpolation, t);
}
