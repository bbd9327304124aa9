// Tempo, beats, bars, onsets and a loudness envelope of a piece of music, found with aubio.
// Times are seconds of the music from its first sample.
#pragma once
#include <vector>

struct BeatOptions {
    double bpm = 0;  // > 0: the tempo is known, only the phase (the first downbeat) is found
    int meter = 0;   // beats a bar; 0: guessed (3 or 4, 4 unless 3 is clearly stronger)
};

struct BeatAnalysis {
    double bpm = 0;             // 0 when no beat was found
    int meter = 4;
    bool steady = false;        // beats are one straight grid fitted to the music's onsets
    std::vector<double> beats;  // seconds
    std::vector<double> bars;   // seconds, the beats that start a bar
    std::vector<double> onsets; // seconds
    std::vector<float> rms;     // one value per 1/kRmsRate s, 0..1 (full scale)
};

constexpr int kRmsRate = 50;

// `mono`: samples in -1..1 at `rate` Hz.
BeatAnalysis analyseBeats(const std::vector<float>& mono, unsigned rate, const BeatOptions& options);
