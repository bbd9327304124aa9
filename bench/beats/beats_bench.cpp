// demo-beats' work on 10 minutes of music (a kick at 128 BPM with swung hi-hats over a
// chord and noise, Vorbis in Ogg like a show's music), bound to one CPU, against decoding
// the same file alone, measured in the same run: the median of three runs of each.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "bench/video/cpu_pinning.h"
#include "platform/audio/decode.h"
#include "tests/beats/synth_music.h"
#include "tools/demo-beats/beat_analysis.h"
#include "tools/demo-beats/beats_lua.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 600;
// An odd number, so the median is the middle run and one disturbed run does not set the figure.
constexpr int kRuns = 3;

std::vector<float> mixDown(const DecodedAudio& audio) {
    std::vector<float> mono(audio.outputFrames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (float(audio.output[2 * i]) + float(audio.output[2 * i + 1])) / 65536.0f;
    return mono;
}

}  // namespace

int main() {
    std::string error;
    // Done before any timing so that both measures run under the same binding; if it fails, the
    // bench reports it and still runs.
    if (!pinToCpus(1, error)) std::printf("not bound to one CPU: %s\n", error.c_str());
    // The process id keeps runs at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("beats-bench-" + std::to_string(getpid()) + ".ogg")).string();
    synth::Pattern p;
    p.bpm = 128, p.seconds = kSeconds, p.pad = true, p.swing = true;
    // Synthesis and encoding happen once, outside the timed parts.
    if (!synth::write(path, synth::render(p))) {
        std::fprintf(stderr, "beats_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    std::vector<double> decodeTimes, analysisTimes;
    BeatAnalysis last;
    size_t textBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        {
            // The inner block frees the decoded audio before the clock is read, so both measures
            // include that cost.
            const auto audio = decodeAudioFile(path.c_str(), 44100);
            if (!audio) return 1;
        }
        decodeTimes.push_back(bench::seconds(Clock::now() - start));
        start = Clock::now();
        {
            // Decodes again on purpose: this measure covers the whole job from file to Lua text,
            // so the ratio tells how many times the cost of decoding alone it takes.
            const auto audio = decodeAudioFile(path.c_str(), 44100);
            if (!audio) return 1;
            // The result outlives the block because the report after the loop reads the last run's
            // findings.
            last = analyseBeats(mixDown(*audio), 44100, {});
            textBytes = beatsLua(last, path).size();
        }
        analysisTimes.push_back(bench::seconds(Clock::now() - start));
    }
    std::filesystem::remove(path);
    const double decode = bench::median(decodeTimes), analysis = bench::median(analysisTimes);
    // Decoding in 2 s and the whole job in 5 s would print a ratio of 2.5x; the goal applies to
    // the whole job.
    std::printf("%.0f s of Ogg Vorbis music, one CPU: decoding alone %.2f s; decoding and analysing "
                "(demo-beats' work) %.2f s, ratio %.1fx; %.2f s against the goal of < 10 s\n",
                kSeconds, decode, analysis, analysis / decode, analysis);
    // The true tempo is the one given to the synthesiser, so this line shows whether the timed
    // analysis also found the right answer.
    std::printf("found %.3f BPM (true %.0f), %zu beats, %zu onsets; the Lua file is %zu bytes\n", last.bpm, p.bpm,
                last.beats.size(), last.onsets.size(), textBytes);
    return 0;
}
