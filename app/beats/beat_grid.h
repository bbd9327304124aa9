// The show's beat grid: where the beats and bars of its music fall, for the overlay's
// "bar 17 beat 3", the beat and bar keys, the loop's snapping and the studio's ruler.
//
// Beats are music time; the grid speaks show time, which is music time - music start time
// (the music plays from music start time + show time). Beats are numbered from the first
// downbeat (beat 0 is bar 1 beat 1); a listed grid (the beats a file gives) goes on past
// its ends at its tempo, so every show time has a beat and a bar, also before the first
// downbeat (bar 0, -1, ...).
#pragma once
#include <cstdint>
#include <vector>

struct BeatPosition {
    std::int64_t beat = 0;  // the beat at or before the time, 0 the first downbeat
    std::int64_t bar = 1;   // 1 for the first bar
    int beatInBar = 1;      // 1 to meter
    double fraction = 0;    // 0 <= f < 1 of the way to the next beat
};

class BeatGrid {
public:
    static constexpr double kMinBpm = 1, kMaxBpm = 1000;
    static constexpr int kMaxMeter = 64;
    static constexpr double kMaxMusicTime = 1e6;  // seconds

    // No tempo: known() is false and nothing else means anything.
    BeatGrid() = default;
    // Beats every 60 / bpm seconds of the music, with a downbeat at music time `firstBeat`.
    // Unknown when bpm lies outside kMinBpm..kMaxBpm or the meter outside 1..kMaxMeter.
    static BeatGrid steady(double bpm, double firstBeat, int meter = 4);
    // The beats at the given music times (ascending, finite), the first downbeat the one
    // at `firstBar` (the nearest within a millisecond, else the first beat), and `bpm`
    // past both ends (a bpm outside the bounds: the mean distance of the beats). Unknown
    // without beats or a tempo, or with a beat further than kMaxMusicTime from music time 0
    // (beat numbers of every time near the music then stay exact).
    static BeatGrid listed(std::vector<double> beats, double firstBar, double bpm, int meter);

    bool known() const { return period_ > 0; }
    double bpm() const { return known() ? 60.0 / period_ : 0.0; }
    int meter() const { return meter_; }

    // Show time t is music time musicStart + t.
    void setMusicStart(double musicStart) { musicStart_ = musicStart; }
    double musicStart() const { return musicStart_; }

    BeatPosition at(double showTime) const;
    // Show times of a beat (by number) and of the first beat of a bar (1 is the first).
    double beatTime(std::int64_t beat) const;
    double barTime(std::int64_t bar) const;

    double nearestBeat(double showTime) const;
    double nearestBar(double showTime) const;
    // The first beat (bar) after the time, and the last one before it; a beat within a
    // millisecond of the time counts as the time itself, so that a seek that landed on a
    // beat moves on from it.
    double nextBeat(double showTime) const;
    double previousBeat(double showTime) const;
    double nextBar(double showTime) const;
    double previousBar(double showTime) const;

    static constexpr double kSameTime = 0.001;

private:
    // The beat at or before music time m.
    std::int64_t beatAtMusic(double m) const;
    double musicTimeOf(std::int64_t beat) const;
    std::int64_t barOf(std::int64_t beat) const;

    std::vector<double> beats_;  // music times; beats_[first_] is beat 0
    std::int64_t first_ = 0;
    double period_ = 0;  // seconds a beat past the listed ones
    int meter_ = 4;
    double musicStart_ = 0;
};
