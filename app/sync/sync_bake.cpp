#include "app/sync/sync_bake.h"

#include <algorithm>
#include <cmath>

namespace {

// At most this many points of a segment are looked at, however many rows it spans.
constexpr double kMaxSamples = 4096;

// Keys on the rows strictly between a and b, in row order, such that the straight lines
// through them stay within `tolerance` of the curve at every row (sampled evenly on long
// segments): the row nearest the worst point splits, until none is worse. Between two rows
// nothing finer than a key a row is made.
template <class Curve>
void fitRows(std::uint32_t a, std::uint32_t b, const Curve& curve, double tolerance, std::vector<std::uint32_t>& rows) {
    if (b - a < 2) return;
    const double va = curve(a), vb = curve(b), span = double(b - a);
    const double step = std::max(1.0, span / kMaxSamples);
    double worst = 0, worstAt = a;
    for (double x = a + step; x < b; x += step) {
        const double error = std::abs(va + (vb - va) * (x - a) / span - curve(x));
        if (error > worst) worst = error, worstAt = x;
    }
    if (worst <= tolerance) return;
    const auto at = std::uint32_t(std::clamp(std::round(worstAt), double(a + 1), double(b - 1)));
    fitRows(a, at, curve, tolerance, rows);
    rows.push_back(at);
    fitRows(at, b, curve, tolerance, rows);
}

}  // namespace

std::vector<BakedKey> bakeSyncTrack(const SyncTrack& track, const BakeRules& rules) {
    std::vector<BakedKey> out;
    const auto& keys = track.keys();
    const auto timeOf = [&](double row) { return row / rules.rowsPerSecond; };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const SyncKey& k = keys[i];
        out.push_back({timeOf(k.row), k.value});
        if (i + 1 == keys.size()) break;
        const SyncKey& next = keys[i + 1];
        const double t0 = timeOf(k.row), t1 = timeOf(next.row);
        if (k.interpolation == SYNC_STEP) {
            if (next.value != k.value) out.push_back({t1 - std::min(rules.frameSeconds, (t1 - t0) / 2), k.value});
        } else if (k.interpolation != SYNC_LINEAR) {
            const auto curve = [&](double row) {
                return k.value + (double(next.value) - k.value) * syncCurve(k.interpolation, (row - k.row) / double(next.row - k.row));
            };
            const double tolerance = std::max(std::abs(double(next.value) - k.value) * rules.tolerance, 1e-9);
            std::vector<std::uint32_t> rows;
            fitRows(k.row, next.row, curve, tolerance, rows);
            for (std::uint32_t r : rows) out.push_back({timeOf(r), curve(r)});
        }
    }
    return out;
}

double linearValueAt(std::span<const BakedKey> keys, double t) {
    if (keys.empty()) return 0;
    if (!(t > keys.front().time)) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const BakedKey& k) { return v < k.time; });
    const BakedKey& a = *(next - 1);
    const BakedKey& b = *next;
    return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
}
