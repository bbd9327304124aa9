// Multimedia bytes in whole frames (one byte of each channel, channel 0 first), with the
// predictor worked one weight period (32 bytes of every channel) at a time: while a period
// is decoded only the prediction runs, on the deltas kept in small arrays, and the eleven
// error sums of the period are added up afterwards from those arrays, eight bytes per
// vector step. The weights depend on the sums only at the period's end, so the bytes are
// those of predictAudioByte.
#pragma once
#include <cstdint>

#include "archive/audio_predictor.h"
#include "archive/bit_input.h"
#include "archive/huffman.h"

namespace rarextract {

struct AudioFrames {
    const Decoder* codes;     // one table per channel
    AudioChannel* channels;   // each channel's predictor, read and written back
    int channelDelta;         // the delta shared by the channels, read and written back
    unsigned count;           // channels, 1 to 4
    unsigned switchChannel;   // out: the channel whose symbol was the table switch, or count
};

// Decodes up to `maxFrames` whole frames into `out`, while at least 24 bytes of input lie
// ahead of each frame, and stops after a table switch symbol (run.switchChannel says whose;
// the channels before it have their byte of that frame). `in` must have been filled.
// Returns the bytes written: 0 when the channels are not at the same point of their weight
// period or a state lies outside what decoding makes; the plain predictor takes those.
std::uint32_t decodeAudioFrames(AudioFrames& run, BitInput& in, std::uint8_t* out, std::int64_t maxFrames);

}  // namespace rarextract
