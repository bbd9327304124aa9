// The adaptive linear predictor of the multimedia mode: one per channel, five weights that
// follow whichever of eleven error sums stays smallest.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rarextract {

struct AudioChannel {
    int k[5];  // K1..K5, kept between -17 and 16
    int d[4];  // D1..D4
    int lastDelta;
    std::uint32_t dif[11];
    std::uint32_t byteCount;
    std::int32_t lastValue;
};

// Every 32 bytes: moves one weight toward the smallest error sum and clears the sums.
void adaptWeights(AudioChannel& channel);
void adjustWeights(int (&k)[5], std::uint32_t (&dif)[11]);

inline std::uint32_t absolute(int x) { return static_cast<std::uint32_t>(x < 0 ? -x : x); }

// The next byte of `channel` from the transmitted `delta`; channelDelta is shared by all
// channels and updated.
inline std::uint8_t predictAudioByte(AudioChannel& v, int& channelDelta, unsigned delta) {
    ++v.byteCount;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    std::int32_t sum = 8 * v.lastValue + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                       v.k[3] * v.d[3] + v.k[4] * channelDelta;
    std::int32_t prediction = (sum >> 3) & 0xFF;
    std::int32_t c = prediction - static_cast<std::int32_t>(delta);

    int e = static_cast<std::int8_t>(delta) * 8;
    v.dif[0] += absolute(e);
    v.dif[1] += absolute(e - v.d[0]);
    v.dif[2] += absolute(e + v.d[0]);
    v.dif[3] += absolute(e - v.d[1]);
    v.dif[4] += absolute(e + v.d[1]);
    v.dif[5] += absolute(e - v.d[2]);
    v.dif[6] += absolute(e + v.d[2]);
    v.dif[7] += absolute(e - v.d[3]);
    v.dif[8] += absolute(e + v.d[3]);
    v.dif[9] += absolute(e - channelDelta);
    v.dif[10] += absolute(e + channelDelta);

    v.lastDelta = channelDelta = static_cast<std::int8_t>(c - v.lastValue);
    v.lastValue = c;
    if ((v.byteCount & 0x1F) == 0) adaptWeights(v);
    return static_cast<std::uint8_t>(c & 0xFF);
}

#if defined(__SSE2__)

// The same predictor as the decoding loop keeps it: the eleven error sums in 16-bit lanes,
// so that one subtraction, one addition and two absolute values update all of them.
// minusSums lane 0 is dif[0] and lane j+1 is dif[2j+1]; plusSums lane j+1 is dif[2j+2].
struct PackedAudioChannel {
    static constexpr std::uint32_t kMaxError = 1024 + 255;  // |8 * delta +- D| at most
    __m128i minusSums, plusSums;
    __m128i history;  // lanes 1-4: D1..D4 of the last byte
    int k[5];
    int d[4];
    int lastDelta;
    std::int32_t lastValue;
    std::uint32_t byteCount;

    void sums(std::uint32_t (&dif)[11]) const;
};

// False (and nothing packed) for a state whose sums could overflow 16 bits.
bool packAudioChannel(const AudioChannel& v, PackedAudioChannel& p);
void unpackAudioChannel(const PackedAudioChannel& p, AudioChannel& v);
void adaptPackedWeights(PackedAudioChannel& p);

inline __m128i absolute16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// predictAudioByte on the packed state.
inline std::uint8_t predictPackedAudioByte(PackedAudioChannel& v, int& channelDelta, unsigned delta) {
    ++v.byteCount;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    std::int32_t sum = 8 * v.lastValue + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                       v.k[3] * v.d[3] + v.k[4] * channelDelta;
    std::int32_t prediction = (sum >> 3) & 0xFF;
    std::int32_t c = prediction - static_cast<std::int32_t>(delta);

    __m128i e = _mm_set1_epi16(static_cast<short>(static_cast<std::int8_t>(delta) * 8));
    // D3 and D4 move up one lane from D2 and D3; D1, D2 and the channel delta are new.
    __m128i history = _mm_slli_si128(v.history, 2);
    history = _mm_insert_epi16(history, v.d[0], 1);
    history = _mm_insert_epi16(history, v.d[1], 2);
    history = _mm_insert_epi16(history, channelDelta, 5);
    v.history = history;
    v.minusSums = _mm_add_epi16(v.minusSums, absolute16(_mm_sub_epi16(e, history)));
    v.plusSums = _mm_add_epi16(v.plusSums, absolute16(_mm_add_epi16(e, history)));

    v.lastDelta = channelDelta = static_cast<std::int8_t>(c - v.lastValue);
    v.lastValue = c;
    if ((v.byteCount & 0x1F) == 0) adaptPackedWeights(v);
    return static_cast<std::uint8_t>(c & 0xFF);
}

#endif

}  // namespace rarextract
