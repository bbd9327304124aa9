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

inline __m128i absolute16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// Which of the eleven sums is the smallest (the first of equal ones), without branches.
// Interleaving the two vectors puts the sums in index order, with one unused lane after
// dif[0] and four at the end; those read as 0xFFFF, above any sum of 32 bytes.
inline unsigned smallestSum(const PackedAudioChannel& p) {
    const __m128i unusedMinus = _mm_setr_epi16(0, 0, 0, 0, 0, 0, -1, -1);
    const __m128i unusedPlus = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, -1, -1);
    const __m128i bias = _mm_set1_epi16(-0x8000);  // unsigned order as signed
    __m128i minus = _mm_or_si128(p.minusSums, unusedMinus), plus = _mm_or_si128(p.plusSums, unusedPlus);
    __m128i low = _mm_xor_si128(_mm_unpacklo_epi16(minus, plus), bias);
    __m128i high = _mm_xor_si128(_mm_unpackhi_epi16(minus, plus), bias);
    __m128i m = _mm_min_epi16(low, high);
    m = _mm_min_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    m = _mm_min_epi16(m, _mm_shufflelo_epi16(_mm_shufflehi_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(low, m))) |
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, m))) << 16;
    unsigned lane = static_cast<unsigned>(__builtin_ctz(mask)) >> 1;
    return lane ? lane - 1 : 0;
}

// adaptWeights on the packed state; inline and by constant indexes, so that a decoder's
// copy of the state can stay in registers.
inline void adaptPackedWeights(PackedAudioChannel& p) {
    unsigned index = smallestSum(p);
    for (unsigned j = 0; j < 5; ++j) {
        int up = (index == 2 * j + 2) & (p.k[j] < 16);
        int down = (index == 2 * j + 1) & (p.k[j] >= -16);
        p.k[j] += up - down;
    }
    p.minusSums = p.plusSums = _mm_setzero_si128();
}

// predictAudioByte on the packed state, arranged for the decoder's loop: the shared channel
// delta is the only value carried from byte to byte, so its path is kept short. The
// prediction's low eight bits are all that the byte and the next delta depend on, and
// (8 * lastValue + x) >> 3 is lastValue + (x >> 3), so the new channel delta is
// int8((x - 8 * delta) >> 3) without lastValue, and lastValue follows off that path.
[[gnu::always_inline]] inline std::uint8_t predictPackedAudioByte(PackedAudioChannel& v, int& channelDelta, unsigned delta) {
    ++v.byteCount;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    std::int32_t weighted = v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] + v.k[3] * v.d[3] -
                            8 * static_cast<std::int32_t>(delta);
    std::int32_t step = (weighted + v.k[4] * channelDelta) >> 3;  // prediction - lastValue - delta

    __m128i e = _mm_set1_epi16(static_cast<short>(static_cast<std::int8_t>(delta) * 8));
    // D3 and D4 move up one lane from D2 and D3; D1, D2 and the channel delta are new.
    __m128i history = _mm_slli_si128(v.history, 2);
    history = _mm_insert_epi16(history, v.d[0], 1);
    history = _mm_insert_epi16(history, v.d[1], 2);
    history = _mm_insert_epi16(history, channelDelta, 5);
    v.history = history;
    v.minusSums = _mm_add_epi16(v.minusSums, absolute16(_mm_sub_epi16(e, history)));
    v.plusSums = _mm_add_epi16(v.plusSums, absolute16(_mm_add_epi16(e, history)));

    std::int32_t prediction = (v.lastValue + step + static_cast<std::int32_t>(delta)) & 0xFF;
    v.lastDelta = channelDelta = static_cast<std::int8_t>(step);
    v.lastValue = prediction - static_cast<std::int32_t>(delta);
    if ((v.byteCount & 0x1F) == 0) adaptPackedWeights(v);
    return static_cast<std::uint8_t>(v.lastValue);
}

#endif

}  // namespace rarextract
