/*
 * Adapts the five weights of an audio channel from its eleven error sums, and converts a channel's
 * state to and from a form with the sums in 16-bit vector lanes. Packing can refuse a state, so a
 * caller must check its result before using the packed form. Unpacking restores the fields that
 * packing took.
 */
#include "archive/audio_predictor.h"

namespace rarextract {

// The strict comparison lets the lowest index win a tie, so a tie with dif[0] changes no weight.
// The sums are cleared even then, ready for the next period.
void adjustWeights(int (&k)[5], std::uint32_t (&dif)[11]) {
    std::uint32_t best = dif[0];
    unsigned index = 0;
    for (unsigned i = 1; i < 11; ++i) {
        if (dif[i] < best) {
            best = dif[i];
            index = i;
        }
    }
    for (auto& d : dif) d = 0;
    if (index == 0) return;
    // Odd indices lower a weight and even ones raise it: index 7 lowers k[3], index 8 raises it.
    // The tests keep a weight stepped from within -17 to 16 in that range.
    int& weight = k[(index - 1) / 2];
    if (index & 1) {
        if (weight >= -16) --weight;
    } else {
        if (weight < 16) ++weight;
    }
}

void adaptWeights(AudioChannel& v) { adjustWeights(v.k, v.dif); }

#if defined(__SSE2__)

bool packAudioChannel(const AudioChannel& v, PackedAudioChannel& p) {
    // Every sum grows by at most kMaxError per byte and is cleared every 32 bytes, so 16 bits
    // hold it; a state that breaks this bound (never one that decoding made) stays unpacked.
    std::uint32_t bound = (v.byteCount & 0x1F) * PackedAudioChannel::kMaxError;
    // At a multiple of 32 bytes the bound is 0, so any nonzero sum is refused, with p still
    // untouched.
    for (std::uint32_t dif : v.dif)
        if (dif > bound) return false;
    auto lane = [](std::uint32_t x) { return static_cast<short>(static_cast<std::uint16_t>(x)); };
    p.minusSums = _mm_setr_epi16(lane(v.dif[0]), lane(v.dif[1]), lane(v.dif[3]), lane(v.dif[5]),
                                 lane(v.dif[7]), lane(v.dif[9]), 0, 0);
    p.plusSums = _mm_setr_epi16(0, lane(v.dif[2]), lane(v.dif[4]), lane(v.dif[6]), lane(v.dif[8]),
                                lane(v.dif[10]), 0, 0);
    for (int i = 0; i < 5; ++i) p.k[i] = v.k[i];
    for (int i = 0; i < 4; ++i) p.d[i] = v.d[i];
    p.history = _mm_setr_epi16(0, static_cast<short>(v.d[0]), static_cast<short>(v.d[1]),
                               static_cast<short>(v.d[2]), static_cast<short>(v.d[3]), 0, 0, 0);
    p.lastDelta = v.lastDelta;
    p.lastValue = v.lastValue;
    p.byteCount = v.byteCount;
    return true;
}

// Lane j + 1 holds the sums for weight j; reading lanes as unsigned keeps values above 32767
// intact.
void PackedAudioChannel::sums(std::uint32_t (&dif)[11]) const {
    alignas(16) std::uint16_t minus[8], plus[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(minus), minusSums);
    _mm_store_si128(reinterpret_cast<__m128i*>(plus), plusSums);
    dif[0] = minus[0];
    for (int j = 0; j < 5; ++j) {
        dif[2 * j + 1] = minus[j + 1];
        dif[2 * j + 2] = plus[j + 1];
    }
}

void unpackAudioChannel(const PackedAudioChannel& p, AudioChannel& v) {
    p.sums(v.dif);
    for (int i = 0; i < 5; ++i) v.k[i] = p.k[i];
    for (int i = 0; i < 4; ++i) v.d[i] = p.d[i];
    v.lastDelta = p.lastDelta;
    v.lastValue = p.lastValue;
    v.byteCount = p.byteCount;
}

#endif

}  // namespace rarextract
