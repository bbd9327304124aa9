/*
 * Turns decoder output into slower music at the same pitch by pulling it block by block through a
 * Rubber Band stretcher. restart() sets the ratio, primes the stretcher with silence and notes in
 * skip_ how much output to drop; read() then retrieves what is ready, calling feed() whenever
 * nothing is. restart() must come before the first read(), or the start delay stays in the output.
 */
#include "platform/audio/stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/decode.h"

namespace {

constexpr std::size_t kBlock = 1024;

}  // namespace

TimeStretch::TimeStretch(std::uint32_t rate)
    : stretcher_(std::make_unique<RubberBand::RubberBandStretcher>(
          rate, 2,
          RubberBand::RubberBandStretcher::OptionProcessRealTime |
              RubberBand::RubberBandStretcher::OptionChannelsTogether,
          1.0, 1.0)),
      pcm_(kBlock * 2) {
    for (int c = 0; c < 2; ++c) {
        in_[c].resize(kBlock);
        out_[c].resize(kBlock);
    }
    // The most it asks for at a time, so that feeding never needs more than one block.
    stretcher_->setMaxProcessSize(kBlock);
}

TimeStretch::~TimeStretch() = default;

void TimeStretch::restart(double speed) {
    stretcher_->reset();
    // The ratio is output length over input length: speed 0.5 gives 2.0, twice as many frames.
    stretcher_->setTimeRatio(1.0 / speed);
    // Silence first, as much as the stretcher wants before a start, and as much output
    // dropped as it is late: the first frame out is then the first frame in.
    std::size_t pad = stretcher_->getPreferredStartPad();
    std::fill(in_[0].begin(), in_[0].end(), 0.0f);
    std::fill(in_[1].begin(), in_[1].end(), 0.0f);
    while (pad > 0) {
        const std::size_t n = std::min(pad, kBlock);
        const float* planes[2] = {in_[0].data(), in_[1].data()};
        stretcher_->process(planes, n, false);
        pad -= n;
    }
    skip_ = stretcher_->getStartDelay();
}

void TimeStretch::feed(AudioDecoder& decoder) {
    std::size_t n = stretcher_->getSamplesRequired();
    // The lower bound makes every feed move the stretcher on even when it asks for nothing, so the
    // loop in read() cannot spin without input; the upper one is the buffers' size and the maximum
    // set in the constructor.
    n = std::clamp<std::size_t>(n, 256, kBlock);
    decoder.read(pcm_.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
        in_[0][i] = pcm_[2 * i] / 32768.0f;
        in_[1][i] = pcm_[2 * i + 1] / 32768.0f;
    }
    const float* planes[2] = {in_[0].data(), in_[1].data()};
    stretcher_->process(planes, n, false);
}

void TimeStretch::read(AudioDecoder& decoder, std::int16_t* out, std::size_t frames) {
    while (frames > 0) {
        const int ready = stretcher_->available();
        if (ready <= 0) {
            feed(decoder);
            continue;
        }
        // While skip_ lasts, no more than skip_ frames are taken, so a dropped batch holds none to
        // keep: 1500 go as 1024 and 476 if enough are ready.
        const std::size_t n = std::min<std::size_t>({std::size_t(ready), kBlock, skip_ > 0 ? skip_ : frames});
        float* planes[2] = {out_[0].data(), out_[1].data()};
        const std::size_t got = stretcher_->retrieve(planes, n);
        if (got == 0) {
            feed(decoder);
            continue;
        }
        if (skip_ > 0) {
            skip_ -= std::min(skip_, got);
            continue;
        }
        // Clamping comes before the narrowing: a sample of 1.0 scales to 32768, which would wrap
        // to -32768 in 16 bits.
        for (std::size_t i = 0; i < got; ++i)
            for (int c = 0; c < 2; ++c)
                out[2 * i + c] = static_cast<std::int16_t>(
                    std::lrint(std::clamp(out_[c][i] * 32768.0f, -32768.0f, 32767.0f)));
        out += 2 * got;
        frames -= got;
    }
}
