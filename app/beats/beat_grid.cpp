/*
 * Converts show times to beat and bar numbers and back, over a list of beats that continues evenly
 * past both ends. The factories check their input and hand back an unknown grid when it fails.
 * Queries add the music start, find the beat with beatAtMusic and turn numbers back into times
 * with musicTimeOf. Only at() copes with an unknown grid; the other time queries read the beat
 * list and need known() to be true.
 */
#include "app/beats/beat_grid.h"

#include <algorithm>
#include <cmath>

namespace {

bool tempoInBounds(double bpm) { return bpm >= BeatGrid::kMinBpm && bpm <= BeatGrid::kMaxBpm; }

// Division rounding down, where C++ rounds towards zero: beat -1 in a meter of 4 gives q = 0 with
// remainder -1, so the result is -1 and the beat falls in the bar before the first.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Beat counts past the listed beats stay far inside 64 bits (and exact in a double).
constexpr double kMaxBeats = 1e12;

// The clamp comes before the cast because converting a double outside the 64-bit range is
// undefined; infinite times end up at the limit.
std::int64_t beatsFloor(double beats) {
    return std::int64_t(std::floor(std::clamp(beats, -kMaxBeats, kMaxBeats)));
}

}  // namespace

BeatGrid BeatGrid::steady(double bpm, double firstBeat, int meter) {
    // One beat is enough, as every other beat is extrapolated from it by the period.
    return listed({firstBeat}, firstBeat, bpm, meter);
}

BeatGrid BeatGrid::listed(std::vector<double> beats, double firstBar, double bpm, int meter) {
    BeatGrid g;
    if (beats.empty() || meter < 1 || meter > kMaxMeter) return g;
    // The comparisons are negated so that a NaN beat fails them too.
    for (std::size_t i = 0; i < beats.size(); ++i)
        if (!(std::abs(beats[i]) <= kMaxMusicTime) || (i > 0 && !(beats[i] > beats[i - 1]))) return g;
    double period = tempoInBounds(bpm) ? 60.0 / bpm : 0.0;
    if (period == 0 && beats.size() >= 2) {
        // Mean distance: beats at 0, 0.5 and 1 give 1 / 2 = 0.5 s, or 120 bpm.
        period = (beats.back() - beats.front()) / double(beats.size() - 1);
        if (!tempoInBounds(60.0 / period)) period = 0;
    }
    if (period == 0) return g;
    // Starting a millisecond early lets a beat just before firstBar match. Without a match, or
    // with a NaN firstBar, first_ stays 0.
    const auto near = std::lower_bound(beats.begin(), beats.end(), firstBar - kSameTime);
    if (near != beats.end() && std::abs(*near - firstBar) <= kSameTime) g.first_ = near - beats.begin();
    g.beats_ = std::move(beats);
    g.period_ = period;
    g.meter_ = meter;
    return g;
}

std::int64_t BeatGrid::beatAtMusic(double m) const {
    const std::int64_t n = std::int64_t(beats_.size());
    std::int64_t listIndex;
    if (!(m >= beats_.front()))  // NaN lands before the first beat
        listIndex = beatsFloor((std::isnan(m) ? 0.0 : m - beats_.front()) / period_);
    else if (m >= beats_.back())
        listIndex = n - 1 + beatsFloor((m - beats_.back()) / period_);
    else
        listIndex = std::upper_bound(beats_.begin(), beats_.end(), m) - beats_.begin() - 1;
    // From list index to beat number: with first_ = 2, list index 0 is beat -2.
    return listIndex - first_;
}

double BeatGrid::musicTimeOf(std::int64_t beat) const {
    const std::int64_t i = beat + first_, n = std::int64_t(beats_.size());
    if (i < 0) return beats_.front() + double(i) * period_;
    // With three listed beats, i = 3 lies one period after the last.
    if (i >= n) return beats_.back() + double(i - n + 1) * period_;
    return beats_[std::size_t(i)];
}

std::int64_t BeatGrid::barOf(std::int64_t beat) const { return floorDiv(beat, meter_); }

BeatPosition BeatGrid::at(double showTime) const {
    BeatPosition p;
    if (!known()) return p;
    const double m = musicStart_ + showTime;
    p.beat = beatAtMusic(m);
    const std::int64_t bar = barOf(p.beat);
    p.bar = bar + 1;
    // In a meter of 4, beat 6 has bar index 1 and shows as bar 2 beat 3; beat -1 shows as bar 0
    // beat 4.
    p.beatInBar = int(p.beat - bar * meter_) + 1;
    const double a = musicTimeOf(p.beat), b = musicTimeOf(p.beat + 1);
    // Rounding could give exactly 1, so the upper limit is the largest double below it. A NaN
    // passes through the clamp and is zeroed next.
    p.fraction = std::clamp((m - a) / (b - a), 0.0, std::nextafter(1.0, 0.0));
    if (std::isnan(p.fraction)) p.fraction = 0;
    return p;
}

double BeatGrid::beatTime(std::int64_t beat) const { return musicTimeOf(beat) - musicStart_; }
double BeatGrid::barTime(std::int64_t bar) const { return beatTime((bar - 1) * meter_); }

double BeatGrid::nearestBeat(double t) const {
    const std::int64_t k = at(t).beat;
    const double a = beatTime(k), b = beatTime(k + 1);
    // A time exactly halfway goes to the earlier beat.
    return t - a <= b - t ? a : b;
}

double BeatGrid::nearestBar(double t) const {
    const std::int64_t bar = at(t).bar;
    const double a = barTime(bar), b = barTime(bar + 1);
    return t - a <= b - t ? a : b;
}

// With beats at 0, 0.5 and 1, the time 0.4995 is looked up as 0.5005 and moves on to 1 instead of
// 0.5.
double BeatGrid::nextBeat(double t) const { return beatTime(at(t + kSameTime).beat + 1); }
double BeatGrid::previousBeat(double t) const { return beatTime(at(t - kSameTime).beat); }
double BeatGrid::nextBar(double t) const { return barTime(at(t + kSameTime).bar + 1); }
double BeatGrid::previousBar(double t) const { return barTime(at(t - kSameTime).bar); }
