// A track as a sync editor keeps it: keys on integer rows, each with the interpolation that
// leads from it to the next key, evaluated at fractional rows.
#pragma once
#include <cstdint>
#include <vector>

enum SyncInterpolation : std::uint8_t { SYNC_STEP = 0, SYNC_LINEAR = 1, SYNC_SMOOTH = 2, SYNC_RAMP = 3 };

struct SyncKey {
    std::uint32_t row = 0;
    float value = 0;
    std::uint8_t interpolation = SYNC_STEP;
};

class SyncTrack {
public:
    // A key on a row that holds one replaces it.
    void setKey(const SyncKey& key);
    // Nothing when the row holds no key.
    void deleteKey(std::uint32_t row);
    void clear() { keys_.clear(); }

    bool empty() const { return keys_.empty(); }
    bool holds(std::uint32_t row) const;
    // Ascending rows.
    const std::vector<SyncKey>& keys() const { return keys_; }

    // Before the first key its value, at and after the last key the last value, 0 without
    // keys; between keys k0 and k1 k0's interpolation at t = (row - r0) / (r1 - r0).
    double valueAt(double row) const;

private:
    std::vector<SyncKey> keys_;
};

// The curve of one interpolation at t in [0, 1]: how far from k0's value to k1's.
double syncCurve(std::uint8_t interpolation, double t);
