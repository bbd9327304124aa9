// Decoding of music for the audio library, a piece at a time: libsndfile reads the file
// through an AudioReader, and the samples come out in the device's output format
// (interleaved 16-bit stereo at its rate), continuing from the last position, wrapping to the
// start at the end. Memory stays that of one piece, whatever the length of the music.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/reader.h"

struct AudioFormat {
    std::uint32_t sourceRate = 0;      // Hz, the file's own
    std::uint32_t sourceChannels = 0;  // 1 or 2 (more are mixed down to 2)
    std::uint64_t sourceFrames = 0;
    std::uint32_t outputRate = 0;
    std::uint64_t outputFrames = 0;  // sourceFrames at the output rate, rounded down
    std::uint64_t sourceBytes() const { return sourceFrames * sourceChannels * 2; }
    // The output frame a source frame plays at (never past the last).
    std::uint64_t outputFrameOf(std::uint64_t sourceFrame) const;
};

class AudioDecoder {
public:
    // Null when the bytes are no sound libsndfile decodes, hold no frame, or are longer in
    // bytes than the library's 32-bit lengths count.
    static std::unique_ptr<AudioDecoder> open(std::unique_ptr<AudioReader> reader,
                                              std::uint32_t outputRate);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    const AudioFormat& format() const { return format_; }
    // Moves to source frame `sourceFrame` (below sourceFrames): a seek in the file. The output
    // goes on from format().outputFrameOf(sourceFrame).
    void seek(std::uint64_t sourceFrame);
    // The output frame the next read starts at.
    std::uint64_t position() const { return outPos_; }
    // The next `frames` output frames into `out`, wrapping to frame 0 (a seek in the file) at
    // the end. What the file fails to give (damage, a file cut short) is silence, so exactly
    // format().outputFrames frames make one pass. Allocates nothing.
    void read(std::int16_t* out, std::size_t frames);

private:
    struct Impl;
    explicit AudioDecoder(std::unique_ptr<Impl> impl);
    void refill();
    void silence();
    std::unique_ptr<Impl> impl_;
    AudioFormat format_;
    std::uint64_t outPos_ = 0;
};

// The whole file decoded at once, for tools that look at all of a music (demo-check's
// waveform): memory grows with its length, so the player never uses it.
struct DecodedAudio {
    std::uint32_t sourceRate = 0;
    std::uint32_t sourceChannels = 0;
    std::uint64_t sourceFrames = 0;
    std::uint32_t outputRate = 0;
    std::vector<std::int16_t> output;  // interleaved stereo at outputRate
    std::uint64_t outputFrames() const { return output.size() / 2; }
    std::uint64_t sourceBytes() const { return sourceFrames * sourceChannels * 2; }
};
// Null when the file cannot be read or decoded (as AudioDecoder::open).
std::shared_ptr<const DecodedAudio> decodeAudioFile(const char* path, std::uint32_t outputRate);
