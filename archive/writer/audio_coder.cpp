/*
 * Codes bytes as multimedia data: each becomes the difference between a predicted and the real
 * value, with one code table per interleaved channel. planAudio works on copies of the predictor
 * state and prices the block in bits, leaving the stream state alone; sendAudio writes the plan
 * and commits its state. A plan must therefore be sent from the same stream state it was made
 * with.
 */
#include "archive/writer/audio_coder.h"

#include <cstring>

#include "archive/writer/lz_symbols.h"
#include "archive/writer/table_coder.h"

namespace rarwriter {

using rarextract::AudioChannel;
using rarextract::kAudioSymbols;

AudioPlan planAudio(const StreamState& s, const std::uint8_t* data, std::size_t size, unsigned channels) {
    AudioPlan p;
    p.channels = channels;
    p.deltas.resize(size);
    std::memcpy(p.audioChannels, s.audioChannels, sizeof p.audioChannels);
    p.channelDelta = s.channelDelta;
    unsigned channel = s.currentChannel >= channels ? 0 : s.currentChannel;
    std::vector<std::uint32_t> freq(kAudioSymbols * channels, 0);
    for (std::size_t i = 0; i < size; ++i) {
        AudioChannel& v = p.audioChannels[channel];
        // The predictor's guess is what a delta of 0 would give.
        AudioChannel trial = v;
        int trialDelta = p.channelDelta;
        std::uint8_t guess = rarextract::predictAudioByte(trial, trialDelta, 0);
        // The difference wraps modulo 256: guess 10 and byte 250 give 16, and 10 - 16 wraps back
        // to 250.
        std::uint8_t delta = static_cast<std::uint8_t>(guess - data[i]);
        rarextract::predictAudioByte(v, p.channelDelta, delta);
        p.deltas[i] = delta;
        ++freq[kAudioSymbols * channel + delta];
        if (++channel == channels) channel = 0;
    }
    p.currentChannel = channel;
    p.bits = 0;
    for (unsigned k = 0; k < channels; ++k) {
        std::uint32_t* f = freq.data() + kAudioSymbols * k;
        // Counted once so that the switch symbol gets a code although no delta uses it; the next
        // table change needs it.
        ++f[kAudioSwitch];
        buildLengths(f, kAudioSymbols, kMaxCodeLength, p.lengths + kAudioSymbols * k);
        p.bits += codedBits(f, p.lengths + kAudioSymbols * k, kAudioSymbols);
    }
    p.bits += tableBits(TableHeader{true, channels}, p.lengths, s.previous);
    if (s.haveTables) p.bits += s.switchCode().length;
    return p;
}

void sendAudio(BitWriter& out, StreamState& s, const AudioPlan& p) {
    // The switch symbol has to go out in the old code, before the tables below replace it.
    if (s.haveTables) out.put(s.switchCode().bits, s.switchCode().length);
    writeTable(out, TableHeader{true, p.channels}, p.lengths, s.previous);
    for (unsigned k = 0; k < p.channels; ++k) {
        std::memcpy(s.audioLengths[k], p.lengths + kAudioSymbols * k, kAudioSymbols);
        buildCodes(s.audioLengths[k], kAudioSymbols, s.audio[k]);
    }
    s.haveTables = true;
    s.audioMode = true;
    s.channels = p.channels;
    unsigned channel = s.currentChannel >= p.channels ? 0 : s.currentChannel;
    for (std::uint8_t delta : p.deltas) {
        const Code& c = s.audio[channel][delta];
        out.put(c.bits, c.length);
        if (++channel == p.channels) channel = 0;
    }
    s.currentChannel = p.currentChannel;
    std::memcpy(s.audioChannels, p.audioChannels, sizeof p.audioChannels);
    s.channelDelta = p.channelDelta;
}

}  // namespace rarwriter
