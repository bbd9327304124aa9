// Any text either is refused with a reason (and no grid) or gives a grid whose positions
// hold together: every time has a beat in its bar, a fraction below 1, and lies between
// its beat and the next one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/beats/beats_file.h"

namespace {

void check(bool ok, const char* what, double t = 0) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s (at %.17g)\n", what, t);
        std::abort();
    }
}

void checkAt(const BeatGrid& g, double t) {
    const BeatPosition p = g.at(t);
    check(p.beatInBar >= 1 && p.beatInBar <= g.meter(), "beat outside its bar", t);
    check(p.fraction >= 0 && p.fraction < 1, "fraction outside [0, 1)", t);
    check(p.bar == (p.beat - (p.beatInBar - 1)) / g.meter() + 1, "bar and beat disagree", t);
    if (!std::isfinite(t) || std::abs(t) > 1e7) return;
    const double a = g.beatTime(p.beat), b = g.beatTime(p.beat + 1);
    const double slack = 1e-9 * std::max(1.0, std::abs(t));
    check(a <= t + slack && t < b + slack, "time outside its beat", t);
    check(std::isfinite(g.nearestBeat(t)) && std::isfinite(g.nextBar(t)) && std::isfinite(g.previousBar(t)),
          "a step that is not a time", t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (256u << 10)) return 0;
    const BeatsFile f = readBeatsFile(std::string_view(reinterpret_cast<const char*>(data), size));
    check(f.problem.empty() == f.grid.known(), "a refusal without a reason, or a reason with a grid");
    if (!f.grid.known()) return 0;
    const BeatGrid& g = f.grid;
    check(g.meter() >= 1 && g.meter() <= BeatGrid::kMaxMeter, "meter out of bounds");
    check(g.bpm() >= BeatGrid::kMinBpm * 0.999 && g.bpm() <= BeatGrid::kMaxBpm * 1.001, "tempo out of bounds");
    const double first = g.beatTime(0);
    for (double t : {first, first - 0.25, first + 0.7, first + 1e3, first - 1e3, 0.0, 1e300, -1e300,
                     HUGE_VAL, -HUGE_VAL, std::nan("")})
        checkAt(g, t);
    for (std::int64_t beat = -3; beat < 40; beat += 5) checkAt(g, g.beatTime(beat) + 1e-6);
    return 0;
}
