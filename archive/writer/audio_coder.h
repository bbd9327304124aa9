// The multimedia mode from the writer's side: each byte becomes the difference between the
// channel predictor's guess and the byte, which the decompressor's predictor turns back
// into the byte. Bytes go to the channels in turn; one table holds a code per channel.
#pragma once
#include <cstdint>
#include <vector>

#include "archive/writer/bit_writer.h"
#include "archive/writer/stream_state.h"

namespace rarwriter {

struct AudioPlan {
    unsigned channels = 0;
    std::vector<std::uint8_t> deltas;
    std::uint8_t lengths[rarextract::kMaxTableSize] = {};
    std::uint64_t bits = ~0ull;  // everything the member's stream would take
    // The predictor after the member.
    rarextract::AudioChannel audioChannels[4];
    int channelDelta = 0;
    unsigned currentChannel = 0;
};

// The member `data` coded with `channels` predictors, starting from `state`.
AudioPlan planAudio(const StreamState& state, const std::uint8_t* data, std::size_t size, unsigned channels);

// Sends the plan (a switch when codes are held, the table, the deltas) and moves `state`
// past the member.
void sendAudio(BitWriter& out, StreamState& state, const AudioPlan& plan);

}  // namespace rarwriter
