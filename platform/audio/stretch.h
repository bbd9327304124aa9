// Time stretching at the same pitch, for music played slower than it was made: the output of
// an AudioDecoder (interleaved 16-bit stereo at the output rate) stretched by 1 / speed. One
// per stream, used only on its decoding thread; its buffers are made once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AudioDecoder;

namespace RubberBand {
class RubberBandStretcher;
}

class TimeStretch {
public:
    explicit TimeStretch(std::uint32_t rate);
    ~TimeStretch();
    TimeStretch(const TimeStretch&) = delete;
    TimeStretch& operator=(const TimeStretch&) = delete;

    // Starts again at `speed` (above 0, at most 1: the music plays that much slower) from
    // the decoder's current position: the first frame read is the stretched first frame from
    // there, with the stretcher's delay taken out.
    void restart(double speed);
    // The next `frames` stretched frames into `out`, reading on from `decoder`.
    void read(AudioDecoder& decoder, std::int16_t* out, std::size_t frames);

private:
    void feed(AudioDecoder& decoder);

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    std::vector<std::int16_t> pcm_;          // one block from the decoder
    std::vector<float> in_[2], out_[2];      // planar blocks for the stretcher
    std::size_t skip_ = 0;                   // output frames still to drop (its delay)
};
