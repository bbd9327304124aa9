// demo-beats: the tempo, beats, bars, onsets and loudness of a music file, as a Lua 4.0
// file a show script runs with dofile.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/decode.h"
#include "tools/demo-beats/beat_analysis.h"
#include "tools/demo-beats/beats_lua.h"

namespace {

constexpr const char* kUsage =
    "usage: demo-beats MUSIC [--out FILE] [--bpm N] [--meter N]\n"
    "Analyses a music file (any format loadmusic reads) and writes a Lua 4.0 file for a\n"
    "show script's dofile: bpm, meter, beats (the time of every beat), bars (the beats that\n"
    "start a bar), onsets, and rms (the loudness, one value per 1/50 s). Times are seconds\n"
    "of the music, to the millisecond.\n"
    "  --out FILE  write FILE instead of standard output\n"
    "  --bpm N     the tempo is N beats a minute: only the phase is found\n"
    "  --meter N   N beats a bar (default: a guess of 3 or 4, 4 unless 3 is clearly stronger)\n"
    "Exit status: 0 written, 1 the music cannot be read or the output not written,\n"
    "2 usage error.\n";

// The decoder is asked for this rate and the analysis is told it, so both calls must keep using
// the one constant.
constexpr unsigned kRate = 44100;

// Returns the exit status for a usage error, so that main can write "return usageError(...)" in
// one step.
int usageError(const char* message) {
    std::fprintf(stderr, "demo-beats: %s\n%s", message, kUsage);
    return 2;
}

// The whole text must be a number: "120x" leaves end on the x and fails. Empty text is refused
// first, because strtod would stop at once on the terminator and pass as 0. strtod also reads
// "nan" and "inf", which isfinite turns away. `value` may be overwritten even when the result is
// false.
bool parseNumber(const char* text, double low, double high, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    const char* music = nullptr;
    const char* out = nullptr;
    BeatOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Null after the last argument; each option that takes a value checks it before stepping i
        // over it.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        double value = 0;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(a, "--out") == 0) {
            if (!next || !*next) return usageError("--out needs a file name");
            out = argv[++i];
        } else if (std::strcmp(a, "--bpm") == 0) {
            if (!parseNumber(next, 20, 400, value)) return usageError("--bpm needs a tempo from 20 to 400");
            options.bpm = value, ++i;
        } else if (std::strcmp(a, "--meter") == 0) {
            // 3.5 lies in the range but differs from its floor, so it is refused and the int
            // conversion below is exact.
            if (!parseNumber(next, 1, 32, value) || value != std::floor(value))
                return usageError("--meter needs a whole number of beats from 1 to 32");
            options.meter = int(value), ++i;
        } else if (a[0] == '-' && a[1] != '\0') {
            // A lone "-" is not taken as an option; it falls through and becomes the music file's
            // name.
            return usageError((std::string("unknown option ") + a).c_str());
        } else if (music) {
            return usageError("only one music file");
        } else {
            music = a;
        }
    }
    if (!music) return usageError("no music file");

    // Asked first because errno then gives a reason, such as a missing file; a null result from
    // the decoder carries none.
    struct stat st {};
    if (stat(music, &st) != 0) {
        std::fprintf(stderr, "demo-beats: cannot read %s: %s\n", music, std::strerror(errno));
        return 1;
    }
    const auto audio = decodeAudioFile(music, kRate);
    if (!audio) {
        std::fprintf(stderr, "demo-beats: cannot read %s: not a music file loadmusic can play\n", music);
        return 1;
    }
    // The output interleaves left and right, so frame i lies at 2i and 2i + 1. Dividing the sum by
    // 65536 averages the two and scales them at once: 16384 in both gives 0.5.
    std::vector<float> mono(audio->outputFrames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (float(audio->output[2 * i]) + float(audio->output[2 * i + 1])) / 65536.0f;

    const std::string text = beatsLua(analyseBeats(mono, kRate, options), music);
    // The text is complete before the file is opened, since "wb" empties an existing file.
    std::FILE* f = out ? std::fopen(out, "wb") : stdout;
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only here, so a full disk can show up after fwrite
    // succeeded. Standard output is flushed, not closed.
    if (f && (out ? std::fclose(f) : std::fflush(f)) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "demo-beats: cannot write %s\n", out ? out : "standard output");
        return 1;
    }
    return 0;
}
