// Fixtures for the audio and music tests: sound files written with libsndfile from samples
// whose values name their own frame, and a capture of what SDL's disk driver played.
#pragma once
#include <sndfile.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tone {

// Every frame of a pattern stream is unique and never silent: left = 1 + frame % 20000,
// right = -(1 + frame / 20000).
inline std::int16_t patternLeft(std::uint64_t frame) { return static_cast<std::int16_t>(1 + frame % 20000); }
inline std::int16_t patternRight(std::uint64_t frame) { return static_cast<std::int16_t>(-1 - static_cast<int>(frame / 20000)); }
inline std::int64_t patternFrame(std::int16_t left, std::int16_t right) {
    if (left < 1 || left > 20000 || right > -1) return -1;
    return (left - 1) + 20000ll * (-right - 1);
}

inline std::vector<std::int16_t> pattern(std::uint64_t frames) {
    std::vector<std::int16_t> s(frames * 2);
    for (std::uint64_t f = 0; f < frames; ++f) {
        s[2 * f] = patternLeft(f);
        s[2 * f + 1] = patternRight(f);
    }
    return s;
}

// A sine of `hz` at amplitude `amp`, `channels` interleaved copies.
inline std::vector<std::int16_t> sine(std::uint64_t frames, int channels, int rate, double hz, double amp) {
    std::vector<std::int16_t> s(frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = static_cast<std::int16_t>(amp * std::sin(6.283185307179586 * hz * f / rate));
    return s;
}

// False when this libsndfile cannot write the format.
inline bool writeSoundFile(const std::string& path, int format, int rate, int channels,
                           const std::vector<std::int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    bool ok;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_III) {
        // This libsndfile's MP3 encoder takes 16-bit input unscaled; floats go in right.
        std::vector<float> f32(samples.begin(), samples.end());
        for (float& v : f32) v /= 32768.0f;
        ok = sf_writef_float(f, f32.data(), frames) == frames;
    } else {
        ok = sf_writef_short(f, samples.data(), frames) == frames;
    }
    sf_close(f);
    return ok;
}

// A folder of this test process, removed when it ends.
inline std::string scratchPath(const std::string& name) {
    struct Dir {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("demo-audio-" + std::to_string(::getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return (dir.path / name).string();
}

// Index of the first frame with a non-zero sample, or -1.
inline std::int64_t firstSoundingFrame(const std::vector<std::int16_t>& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0) return static_cast<std::int64_t>(i / 2);
    return -1;
}

// Sends the audio device's output to a raw file (44100 Hz stereo 16-bit as opened), a few
// times faster than real time. Construct before the device is opened.
class DiskCapture {
public:
    explicit DiskCapture(const std::string& name) : path_(scratchPath(name)) {
        std::remove(path_.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);
    }
    // Waits until at least `frames` frames were written (or many seconds passed).
    void waitForFrames(std::uint64_t frames) const {
        waitUntil([&](const std::vector<std::int16_t>& s) { return s.size() / 2 >= frames; });
    }
    // Waits until `frames` frames followed the first sounding one.
    void waitForSound(std::uint64_t frames) const {
        waitUntil([&](const std::vector<std::int16_t>& s) {
            std::int64_t first = firstSoundingFrame(s);
            return first >= 0 && s.size() / 2 >= first + frames;
        });
    }
    // The frames written so far, interleaved stereo.
    // One read of the whole file: the device keeps appending, so a byte-wise read could fall
    // behind it for good in a slow (sanitizer) build.
    std::vector<std::int16_t> samples() const {
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        std::vector<std::int16_t> s(size > 0 ? std::size_t(size) / 4 * 2 : 0);
        in.seekg(0);
        if (!s.empty() && !in.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * 2)))
            s.resize(std::size_t(in.gcount()) / 4 * 2);
        return s;
    }

private:
    template <class Done>
    void waitUntil(Done done) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done(samples()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string path_;
};


}  // namespace tone
