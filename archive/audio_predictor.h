// The adaptive linear predictor of the multimedia mode: one per channel, five weights that
// follow whichever of eleven error sums stays smallest.
#pragma once
#include <cstdint>

namespace rarextract {

struct AudioChannel {
    int k[5];  // K1..K5, kept between -17 and 16
    int d[4];  // D1..D4
    int lastDelta;
    std::uint32_t dif[11];
    std::uint32_t byteCount;
    std::int32_t lastValue;
};

// The next byte of `channel` from the transmitted `delta`; channelDelta is shared by all
// channels and updated.
std::uint8_t predictAudioByte(AudioChannel& channel, int& channelDelta, unsigned delta);

}  // namespace rarextract
