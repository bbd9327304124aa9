#include "tools/demo-beats/beat_analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kTempoWindow = 1024, kTempoHop = 512;
constexpr unsigned kOnsetWindow = 512, kOnsetHop = 256;
constexpr int kLockBeats = 4;           // the tracker's first beats, before it has locked on
constexpr double kMaxFitChange = 0.1;   // a fit moves the period by less than this share
constexpr double kMinPeriod = 60.0 / 400, kMaxPeriod = 60.0 / 20;  // seconds a beat
constexpr double kBetterAttack = 1.1;   // a grid at 3:2 replaces the tracker's when this much stronger
constexpr double kSteadySpan = 0.8;     // of the time from the first onset to the last
constexpr double kSteadyShare = 0.6;    // of the fitted grid's beats with an onset on them

std::vector<float> rmsEnvelope(const std::vector<float>& mono, unsigned rate) {
    const size_t window = std::max<size_t>(1, rate / kRmsRate);
    std::vector<float> rms;
    rms.reserve(mono.size() / window + 1);
    for (size_t at = 0; at < mono.size(); at += window) {
        const size_t n = std::min(window, mono.size() - at);
        double sum = 0;
        for (size_t i = at; i < at + n; ++i) sum += double(mono[i]) * mono[i];
        rms.push_back(float(std::sqrt(sum / double(n))));
    }
    return rms;
}

// Feeds the samples hop by hop to a detector; `step` runs it on one hop and says whether
// an event was found, `last` is then its time in seconds.
template <class Step>
void feed(const std::vector<float>& mono, unsigned hop, Step step) {
    fvec_t* in = new_fvec(hop);
    for (size_t at = 0; at < mono.size(); at += hop) {
        const size_t n = std::min<size_t>(hop, mono.size() - at);
        std::copy(mono.begin() + at, mono.begin() + at + n, in->data);
        std::fill(in->data + n, in->data + hop, 0.0f);
        step(in);
    }
    del_fvec(in);
}

std::vector<double> trackedBeats(const std::vector<float>& mono, unsigned rate) {
    std::vector<double> beats;
    aubio_tempo_t* tempo = new_aubio_tempo("default", kTempoWindow, kTempoHop, rate);
    if (!tempo) return beats;
    fvec_t* out = new_fvec(1);
    feed(mono, kTempoHop, [&](fvec_t* in) {
        aubio_tempo_do(tempo, in, out);
        if (out->data[0] != 0) beats.push_back(aubio_tempo_get_last_s(tempo));
    });
    del_fvec(out);
    del_aubio_tempo(tempo);
    return beats;
}

std::vector<double> detectedOnsets(const std::vector<float>& mono, unsigned rate) {
    std::vector<double> onsets;
    aubio_onset_t* onset = new_aubio_onset("energy", kOnsetWindow, kOnsetHop, rate);
    if (!onset) return onsets;
    fvec_t* out = new_fvec(1);
    feed(mono, kOnsetHop, [&](fvec_t* in) {
        aubio_onset_do(onset, in, out);
        if (out->data[0] != 0) {
            const double t = aubio_onset_get_last_s(onset);
            if (onsets.empty() || t > onsets.back()) onsets.push_back(std::max(0.0, t));
        }
    });
    del_fvec(out);
    del_aubio_onset(onset);
    return onsets;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A straight beat grid: beat k at t0 + k * period.
struct Grid {
    double t0 = 0, period = 0;
    double at(long k) const { return t0 + double(k) * period; }
    long index(double t) const { return std::lround((t - t0) / period); }
    double offset(double t) const { return t - at(index(t)); }
};

double tolerance(double period) { return std::min(0.03, period / 8); }

// The loudest envelope value in the 40 ms from `t`.
double accent(const std::vector<float>& rms, double t) {
    const long i = long(t * kRmsRate);
    double a = 0;
    for (long j = i; j <= i + 2; ++j)
        if (j >= 0 && size_t(j) < rms.size()) a = std::max(a, double(rms[size_t(j)]));
    return a;
}

// The phase of `period` that the loudest onsets fall on (the sum of their accents within the
// tolerance), refined to the mean offset of those onsets.
double bestPhase(const std::vector<double>& onsets, const std::vector<float>& rms, double period) {
    if (onsets.empty()) return 0;
    const double tol = tolerance(period);
    std::vector<std::pair<double, double>> phases;  // phase, accent
    for (double o : onsets) phases.push_back({std::fmod(o, period), accent(rms, o)});
    std::sort(phases.begin(), phases.end());
    const size_t n = phases.size();
    for (size_t i = 0; i < n; ++i) phases.push_back({phases[i].first + period, phases[i].second});
    size_t best = 0, bestEnd = 0;
    double bestWeight = -1, weight = 0;
    for (size_t i = 0, j = 0; i < n; ++i) {  // the window [i, j)
        while (j < phases.size() && phases[j].first - phases[i].first <= 2 * tol) weight += phases[j++].second;
        if (weight > bestWeight) bestWeight = weight, best = i, bestEnd = j;
        weight -= phases[i].second;
    }
    double sum = 0;
    for (size_t i = best; i < bestEnd; ++i) sum += phases[i].first;
    return std::fmod(sum / double(bestEnd - best), period);
}

// Least squares of the onsets near the grid against their beat numbers; with `fixedPeriod`
// only t0 moves. Returns the number of onsets used.
size_t fitGrid(const std::vector<double>& onsets, Grid& grid, bool fixedPeriod) {
    const double tol = tolerance(grid.period);
    double sk = 0, so = 0, skk = 0, sko = 0;
    size_t n = 0;
    for (double o : onsets) {
        if (std::fabs(grid.offset(o)) > tol) continue;
        const double k = double(grid.index(o));
        sk += k, so += o, skk += k * k, sko += k * o, ++n;
    }
    if (n == 0) return 0;
    if (fixedPeriod || n < 3) {
        grid.t0 = (so - grid.period * sk) / double(n);
    } else {
        const double d = double(n) * skk - sk * sk;
        if (d <= 0) return n;
        const double period = (double(n) * sko - sk * so) / d;
        if (!(std::fabs(period - grid.period) < kMaxFitChange * grid.period)) return n;
        grid.t0 = (so - period * sk) / double(n);
        grid.period = period;
    }
    return n;
}

// The beat numbers of the onsets on the grid, in order, each once.
std::vector<long> onsetBeats(const std::vector<double>& onsets, const Grid& grid) {
    const double tol = tolerance(grid.period);
    std::vector<long> ks;
    for (double o : onsets)
        if (std::fabs(grid.offset(o)) <= tol && (ks.empty() || grid.index(o) != ks.back())) ks.push_back(grid.index(o));
    return ks;
}

// The grid's beats from the first to the last onset on it that has another within two
// beats (a lone onset before the music starts or after it ends does not stretch the
// grid), within the music.
std::vector<double> gridBeats(const std::vector<long>& ks, const Grid& grid, double length) {
    std::vector<double> beats;
    if (ks.empty()) return beats;
    size_t first = 0, last = ks.size() - 1;
    while (first + 1 < ks.size() && ks[first + 1] - ks[first] > 2) ++first;
    while (last > first && ks[last] - ks[last - 1] > 2) --last;
    for (long k = ks[first]; k <= ks[last]; ++k) {
        const double t = grid.at(k);  // a beat a hair before the first sample is at 0
        if (t > -tolerance(grid.period) && t < length) beats.push_back(std::max(0.0, t));
    }
    return beats;
}

// Refines a period known to a few per cent from the distances between onsets: first
// between neighbouring beats, then over ever more beats, each step's estimate telling the
// next how many beats a distance spans.
double refinedPeriod(const std::vector<double>& onsets, double period) {
    for (int span = 1; span <= 64; span *= 2) {
        const double tol = span == 1 ? 0.06 * period : tolerance(period);
        std::vector<double> estimates;
        for (size_t i = 0; i < onsets.size(); ++i)
            for (size_t j = i + 1; j < onsets.size(); ++j) {
                const double d = onsets[j] - onsets[i];
                if (d > (span + 0.5) * period) break;
                const long m = std::lround(d / period);
                if (m >= (span + 1) / 2 && m <= span && std::fabs(d - double(m) * period) < tol)
                    estimates.push_back(d / double(m));
            }
        if (estimates.size() < 4) break;
        period = median(estimates);
    }
    return period;
}

// How much louder a beat is than the 20 ms before it.
double attack(const std::vector<float>& rms, double t) {
    const long before = long(t * kRmsRate) - 1;
    return accent(rms, t) - (before >= 0 && size_t(before) < rms.size() ? rms[size_t(before)] : 0.0);
}

struct SteadyGrid {
    Grid grid;
    std::vector<double> beats;
    bool steady = false;
    double attack = 0;  // the mean over the beats
};

// The grid near `period` fitted to the onsets, and whether it is steady: most of its beats
// have an onset on them, and it spans most of the time from the first onset to the last.
SteadyGrid steadyGrid(const std::vector<double>& onsets, const std::vector<float>& rms, double period,
                      double length) {
    SteadyGrid s;
    s.grid.period = refinedPeriod(onsets, period);
    s.grid.t0 = bestPhase(onsets, rms, s.grid.period);
    for (int pass = 0; pass < 3; ++pass) fitGrid(onsets, s.grid, false);
    const std::vector<long> ks = onsetBeats(onsets, s.grid);
    s.beats = gridBeats(ks, s.grid, length);
    const double onsetSpan = onsets.empty() ? 0 : onsets.back() - onsets.front();
    s.steady = s.beats.size() >= 8 && double(ks.size()) >= kSteadyShare * double(s.beats.size()) &&
               s.beats.back() - s.beats.front() + s.grid.period >= kSteadySpan * onsetSpan;
    for (double t : s.beats) s.attack += attack(rms, t) / double(s.beats.size());
    return s;
}

// The beat (0 .. meter-1) that bars start on, and how much louder that beat is than the
// mean of all.
std::pair<int, double> downbeat(const std::vector<double>& beats, const std::vector<float>& rms, int meter) {
    std::vector<double> sum(size_t(meter), 0.0);
    std::vector<int> count(size_t(meter), 0);
    double total = 0;
    for (size_t i = 0; i < beats.size(); ++i) {
        const double a = accent(rms, beats[i]);
        sum[i % size_t(meter)] += a, ++count[i % size_t(meter)], total += a;
    }
    if (beats.empty() || total <= 0) return {0, 1.0};
    int best = 0;
    for (int p = 1; p < meter; ++p)
        if (count[size_t(p)] && sum[size_t(p)] / count[size_t(p)] > sum[size_t(best)] / std::max(1, count[size_t(best)]))
            best = p;
    return {best, sum[size_t(best)] / std::max(1, count[size_t(best)]) / (total / double(beats.size()))};
}

}  // namespace

BeatAnalysis analyseBeats(const std::vector<float>& mono, unsigned rate, const BeatOptions& options) {
    BeatAnalysis result;
    if (rate == 0) return result;
    const double length = double(mono.size()) / rate;
    result.rms = rmsEnvelope(mono, rate);
    result.onsets = detectedOnsets(mono, rate);

    if (options.bpm > 0) {
        Grid grid{0, 60.0 / options.bpm};
        grid.t0 = bestPhase(result.onsets, result.rms, grid.period);
        fitGrid(result.onsets, grid, true);
        result.beats = gridBeats(onsetBeats(result.onsets, grid), grid, length);
        result.bpm = options.bpm;
        result.steady = true;
    } else {
        const std::vector<double> tracked = trackedBeats(mono, rate);
        std::vector<double> intervals;
        for (size_t i = kLockBeats + 1; i < tracked.size(); ++i) intervals.push_back(tracked[i] - tracked[i - 1]);
        const double trackedPeriod = median(intervals);
        if (trackedPeriod >= kMinPeriod && trackedPeriod <= kMaxPeriod) {
            SteadyGrid best = steadyGrid(result.onsets, result.rms, trackedPeriod, length);
            // A tracker may lock onto a pattern of 3 against 2 (an arpeggio in threes over a
            // kick in twos): of the grids at those ratios, the one with the stronger attacks.
            const double found = best.grid.period;
            if (best.steady)
                for (double ratio : {2.0 / 3, 3.0 / 2, 3.0 / 4, 4.0 / 3}) {
                    SteadyGrid other = steadyGrid(result.onsets, result.rms, found * ratio, length);
                    if (other.steady && other.attack > kBetterAttack * best.attack) best = std::move(other);
                }
            result.steady = best.steady;
            if (result.steady) {
                result.beats = std::move(best.beats);
                result.bpm = 60.0 / best.grid.period;
            } else {
                result.beats = tracked;
                result.bpm = 60.0 / trackedPeriod;
            }
        }
    }

    if (options.meter > 0) {
        result.meter = options.meter;
    } else {
        const double three = downbeat(result.beats, result.rms, 3).second;
        const double four = downbeat(result.beats, result.rms, 4).second;
        result.meter = three > 1.1 && three > four * 1.05 ? 3 : 4;
    }
    const int first = downbeat(result.beats, result.rms, result.meter).first;
    for (size_t i = size_t(first); i < result.beats.size(); i += size_t(result.meter))
        result.bars.push_back(result.beats[i]);
    return result;
}
