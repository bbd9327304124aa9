// Synthetic music with known beats, written as sound files for the beat tests and the
// benchmark: a kick on every beat (the first of each bar louder), over noise, optionally a
// sustained chord, swung hi-hats between the beats and silence before the first beat.
#pragma once
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

struct Pattern {
    double bpm = 120;
    double seconds = 30;
    double lead = 0;      // silence before the first beat
    double noise = 0.05;  // white noise amplitude, over the whole file
    bool pad = false;     // a sustained A minor chord under the beats
    bool swing = false;   // a hi-hat on every beat and on the swung off-beat (2/3 of the way)
    int meter = 4;
};

inline double beatTime(const Pattern& p, int k) { return p.lead + k * 60.0 / p.bpm; }

// The times of the beats that start within the file.
inline std::vector<double> beatTimes(const Pattern& p) {
    std::vector<double> t;
    for (int k = 0; beatTime(p, k) < p.seconds; ++k) t.push_back(beatTime(p, k));
    return t;
}

inline std::vector<float> render(const Pattern& p) {
    const size_t frames = size_t(p.seconds * kRate);
    std::vector<float> out(frames, 0.0f);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (float& s : out) s = p.noise * uniform(random);
    if (p.pad)
        for (size_t i = size_t(p.lead * kRate); i < frames; ++i) {
            const double t = double(i) / kRate;
            out[i] += float(0.12 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 261.63 * t) +
                                    std::sin(2 * M_PI * 329.63 * t)));
        }
    const double period = 60.0 / p.bpm;
    auto add = [&](double at, double length, auto sample) {
        const size_t from = size_t(std::llround(at * kRate));
        for (size_t i = from; i < std::min(frames, from + size_t(length * kRate)); ++i)
            out[i] += float(sample(double(i - from) / kRate));
    };
    const std::vector<double> beats = beatTimes(p);
    for (size_t k = 0; k < beats.size(); ++k) {
        const double gain = k % size_t(p.meter) == 0 ? 0.8 : 0.5;
        // A falling sine (150 Hz to 50 Hz), sharp attack, 150 ms decay.
        add(beats[k], 0.3, [&](double t) {
            const double phase = 2 * M_PI * (50 * t + 100 * (1 - std::exp(-t * 30)) / 30);
            return gain * std::sin(phase) * std::exp(-t / 0.08);
        });
        if (p.swing)
            for (double at : {beats[k], beats[k] + period * 2 / 3})
                add(at, 0.04, [&](double t) { return 0.25 * uniform(random) * std::exp(-t / 0.01); });
    }
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

// Mono, 16-bit WAV or Vorbis in Ogg (by the name's ending).
inline bool write(const std::string& path, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    const bool ogg = path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
    info.format = ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // In pieces: the Vorbis encoder takes each write on its stack.
    bool ok = true;
    for (size_t at = 0; ok && at < samples.size(); at += 65536) {
        const sf_count_t n = sf_count_t(std::min<size_t>(65536, samples.size() - at));
        ok = sf_writef_float(f, samples.data() + at, n) == n;
    }
    return sf_close(f) == 0 && ok;
}

}  // namespace synth
