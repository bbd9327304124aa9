// What the decompressor holds between symbols, as the writer tracks it: the current codes,
// the previous table's lengths, the remembered distances and the multimedia predictor.
// Solid members start from the state the member before them left.
#pragma once
#include <cstdint>

#include "archive/audio_predictor.h"
#include "archive/unpack20.h"
#include "archive/writer/huffman_lengths.h"

namespace rarwriter {

struct StreamState {
    bool haveTables = false;  // the decompressor already holds codes (a solid member)
    bool audioMode = false;
    unsigned channels = 1, currentChannel = 0;
    std::uint8_t previous[rarextract::kMaxTableSize] = {};

    std::uint8_t lzLengths[rarextract::kLzTableSize] = {};
    Code main[rarextract::kMainSymbols], distance[rarextract::kDistanceSymbols],
        repeat[rarextract::kRepeatSymbols];
    std::uint8_t audioLengths[4][rarextract::kAudioSymbols] = {};
    Code audio[4][rarextract::kAudioSymbols];

    std::uint32_t ring[4] = {}, ringCounter = 0, lastDistance = 0, lastLength = 0;

    int channelDelta = 0;
    rarextract::AudioChannel audioChannels[4] = {};

    // The code of the symbol that switches tables in the current mode.
    const Code& switchCode() const {
        return audioMode ? audio[currentChannel][256] : main[269];
    }
    void remember(std::uint32_t distance, std::uint32_t length) {
        ring[ringCounter++ & 3] = distance;
        lastDistance = distance;
        lastLength = length;
    }
    std::uint32_t rememberedDistance(unsigned which) const { return ring[(ringCounter - which) & 3]; }
};

}  // namespace rarwriter
