// 16-bit PCM WAV files of interleaved samples: written whole, or appended to a piece at a
// time (its sizes filled in at the end).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

bool writeWav(const std::string& path, const std::int16_t* samples, std::uint32_t frames,
              unsigned channels, unsigned rate);

class WavFile {
public:
    ~WavFile();  // closes an open file as it stands (its sizes unwritten)
    // Frames a WAV file can hold: its sizes count bytes in 32 bits (about 4 GB).
    static std::uint64_t maxFrames(unsigned channels);
    bool open(const std::string& path, unsigned channels, unsigned rate);
    // False on a write error, or when the frames would pass maxFrames (then none are added).
    bool append(const std::int16_t* samples, std::uint64_t frames);
    // Writes the sizes and closes the file: false when that fails.
    bool close();
    std::uint64_t frames() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    unsigned channels_ = 0, rate_ = 0;
    std::uint64_t frames_ = 0;
    bool ok_ = true;
};
