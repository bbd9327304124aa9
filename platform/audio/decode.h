// Decoding of music files for the audio library: the whole file at once, converted to the
// device's output format, shared between streams of the same unchanged file.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct DecodedAudio {
    std::uint32_t sourceRate = 0;      // Hz, the file's own
    std::uint32_t sourceChannels = 0;  // 1 or 2 (more are mixed down to 2)
    std::uint64_t sourceFrames = 0;
    std::uint32_t outputRate = 0;
    std::vector<std::int16_t> output;  // interleaved stereo at outputRate
    std::uint64_t outputFrames() const { return output.size() / 2; }
    std::uint64_t sourceBytes() const { return sourceFrames * sourceChannels * 2; }
};

// Null when the file cannot be read or decoded, or when its decoded length in bytes does
// not fit the library's 32-bit lengths.
std::shared_ptr<const DecodedAudio> decodeAudioFile(const char* path, std::uint32_t outputRate);
