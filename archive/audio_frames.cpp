#include "archive/audio_frames.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define RAREXTRACT_AVX2_SUMS 1
#endif

namespace rarextract {

#if defined(__SSE2__)

namespace {

constexpr int kPeriod = 32;  // bytes of a channel between weight updates
constexpr int kBefore = 8;   // deltas kept ahead of a period (the predictor reaches back five)

// The predictor of one byte reads D1 = delta(t-1), D2 = delta(t-1) - delta(t-2),
// D3 = delta(t-2) - delta(t-3) and D4 = delta(t-3) - delta(t-4), so that
// K1 D1 + K2 D2 + K3 D3 + K4 D4 = (K1 + K2) delta(t-1) + (K3 - K2) delta(t-2)
//                                + (K4 - K3) delta(t-3) - K4 delta(t-4),
// four products of the channel's own last deltas and one of the shared delta (K5).
struct Weights {
    int w[5];
    void set(const int (&k)[5]) {
        w[0] = k[0] + k[1];
        w[1] = k[2] - k[1];
        w[2] = k[3] - k[2];
        w[3] = -k[3];
        w[4] = k[4];
    }
};

template <unsigned N>
struct Period {
    // delta[c][kBefore + j]: the delta of channel c's byte in frame j of the period; the
    // entries before kBefore hold the deltas before the period.
    alignas(16) std::int16_t delta[N][kBefore + kPeriod];
    alignas(16) std::uint8_t symbol[N][kPeriod];
    alignas(16) std::int16_t shared[kPeriod];  // the shared delta met by channel 0's byte
    Weights weights[N];
    int k[N][5];
    std::uint32_t sums[N][11];
    std::uint8_t value[N];         // each channel's last byte
    std::uint8_t lastSymbol[N];    // each channel's last symbol of the period before
};

inline __m128i absoluteDifference(__m128i a, __m128i b) { return _mm_max_epi16(_mm_sub_epi16(a, b), _mm_sub_epi16(b, a)); }

// (sum of a's lanes, sum of b's, c's, d's), 32-bit lanes in, 32-bit lanes out.
inline __m128i laneSums(__m128i a, __m128i b, __m128i c, __m128i d) {
    __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// Adds the error sums of frames [from, to) of a period to `sums`: `h` points at frame 0 of
// the channel's deltas, `symbols` at its symbols, `before` at the shared delta each byte
// met. Every term is below 2^11 in magnitude, so eight 16-bit lanes of four terms each hold
// the sums until they are widened.
template <bool kWhole>
void addPeriodSums(const std::int16_t* h, const std::uint8_t* symbols, const std::int16_t* before, int from, int to,
                   std::uint32_t (&sums)[11]) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc[11];
    for (auto& a : acc) a = zero;
    for (int v = 0; v < kPeriod / 8; ++v) {
        // 8 * int8(symbol): the symbol in the high byte of a lane, shifted back by five.
        __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(symbols + 8 * v));
        __m128i e = _mm_srai_epi16(_mm_unpacklo_epi8(zero, s), 5);
        __m128i minusE = _mm_sub_epi16(zero, e);
        const std::int16_t* p = h + 8 * v;
        __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
        __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2));
        __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3));
        __m128i p4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4));
        __m128i x[5] = {p1, _mm_sub_epi16(p1, p2), _mm_sub_epi16(p2, p3), _mm_sub_epi16(p3, p4),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + 8 * v))};
        __m128i mask = _mm_set1_epi16(-1);
        if (!kWhole) {
            __m128i lane = _mm_add_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<short>(8 * v)));
            mask = _mm_and_si128(_mm_cmpgt_epi16(lane, _mm_set1_epi16(static_cast<short>(from - 1))),
                                 _mm_cmplt_epi16(lane, _mm_set1_epi16(static_cast<short>(to))));
        }
        acc[0] = _mm_add_epi16(acc[0], _mm_and_si128(_mm_max_epi16(e, minusE), mask));
        for (int i = 0; i < 5; ++i) {
            acc[2 * i + 1] = _mm_add_epi16(acc[2 * i + 1], _mm_and_si128(absoluteDifference(e, x[i]), mask));
            acc[2 * i + 2] = _mm_add_epi16(acc[2 * i + 2], _mm_and_si128(absoluteDifference(x[i], minusE), mask));
        }
    }
    const __m128i ones = _mm_set1_epi16(1);
    __m128i wide[12];
    for (int i = 0; i < 11; ++i) wide[i] = _mm_madd_epi16(acc[i], ones);
    wide[11] = zero;
    alignas(16) std::uint32_t total[12];
    for (int i = 0; i < 3; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(total + 4 * i),
                        laneSums(wide[4 * i], wide[4 * i + 1], wide[4 * i + 2], wide[4 * i + 3]));
    for (int i = 0; i < 11; ++i) sums[i] += total[i];
}

#if defined(RAREXTRACT_AVX2_SUMS)
// addPeriodSums of a whole period, sixteen bytes per step where the processor has AVX2.
__attribute__((target("avx2"))) void addWholePeriodSumsAvx2(const std::int16_t* h, const std::uint8_t* symbols,
                                                             const std::int16_t* before, std::uint32_t (&sums)[11]) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc[11];
    for (auto& a : acc) a = zero;
    for (int v = 0; v < kPeriod / 16; ++v) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + 16 * v));
        __m256i e = _mm256_slli_epi16(_mm256_cvtepi8_epi16(s), 3);
        const std::int16_t* p = h + 16 * v;
        __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2));
        __m256i p3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 3));
        __m256i p4 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 4));
        __m256i x[5] = {p1, _mm256_sub_epi16(p1, p2), _mm256_sub_epi16(p2, p3), _mm256_sub_epi16(p3, p4),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + 16 * v))};
        acc[0] = _mm256_add_epi16(acc[0], _mm256_abs_epi16(e));
        for (int i = 0; i < 5; ++i) {
            acc[2 * i + 1] = _mm256_add_epi16(acc[2 * i + 1], _mm256_abs_epi16(_mm256_sub_epi16(e, x[i])));
            acc[2 * i + 2] = _mm256_add_epi16(acc[2 * i + 2], _mm256_abs_epi16(_mm256_add_epi16(e, x[i])));
        }
    }
    const __m256i ones = _mm256_set1_epi16(1);
    __m128i wide[12];
    for (int i = 0; i < 11; ++i) {
        __m256i w = _mm256_madd_epi16(acc[i], ones);
        wide[i] = _mm_add_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
    }
    wide[11] = _mm_setzero_si128();
    alignas(16) std::uint32_t total[12];
    for (int i = 0; i < 3; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(total + 4 * i),
                        laneSums(wide[4 * i], wide[4 * i + 1], wide[4 * i + 2], wide[4 * i + 3]));
    for (int i = 0; i < 11; ++i) sums[i] += total[i];
}

const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void addWholePeriodSums(const std::int16_t* h, const std::uint8_t* symbols, const std::int16_t* before,
                        std::uint32_t (&sums)[11]) {
#if defined(RAREXTRACT_AVX2_SUMS)
    if (kHaveAvx2) return addWholePeriodSumsAvx2(h, symbols, before, sums);
#endif
    addPeriodSums<true>(h, symbols, before, 0, kPeriod, sums);
}

// A state the arrays can hold: every delta within what 16-bit sums of 32 bytes allow.
bool fitsFrames(const AudioChannel& v) {
    auto small = [](int x) { return x >= -255 && x <= 255; };
    return small(v.lastDelta) && small(v.d[0]) && small(v.d[1]) && small(v.d[2]) && small(v.d[3]);
}

template <unsigned N>
std::uint32_t framesOf(AudioFrames& run, BitInput& input, std::uint8_t* const out, std::int64_t maxFrames) {
    const unsigned phase = run.channels[0].byteCount % kPeriod;
    if (run.channelDelta < -255 || run.channelDelta > 255) return 0;
    for (unsigned c = 0; c < N; ++c)
        if (run.channels[c].byteCount % kPeriod != phase || !fitsFrames(run.channels[c])) return 0;

    Period<N> p;
    std::memset(&p, 0, sizeof p);
    for (unsigned c = 0; c < N; ++c) {
        const AudioChannel& v = run.channels[c];
        std::int16_t* h = p.delta[c] + kBefore + phase;
        h[-1] = static_cast<std::int16_t>(v.lastDelta);
        h[-2] = static_cast<std::int16_t>(v.d[0]);
        h[-3] = static_cast<std::int16_t>(h[-2] - v.d[1]);
        h[-4] = static_cast<std::int16_t>(h[-3] - v.d[2]);
        h[-5] = static_cast<std::int16_t>(h[-4] - v.d[3]);
        std::memcpy(p.k[c], v.k, sizeof v.k);
        p.weights[c].set(v.k);
        std::memcpy(p.sums[c], v.dif, sizeof v.dif);
        p.value[c] = static_cast<std::uint8_t>(v.lastValue);
    }

    const Decoder* const codes = run.codes;
    BitInput in = input;
    in.fill();
    int delta = run.channelDelta;
    std::uint8_t* o = out;
    unsigned stopChannel = N;
    int from = static_cast<int>(phase), j = from;
    std::int64_t left = maxFrames, whole = 0;

    // One channel's byte of frame j; false at a table switch.
    auto byte = [&]<unsigned C>(std::integral_constant<unsigned, C>) __attribute__((always_inline)) {
        std::uint32_t symbol = decodeSymbolInline(codes[C], in);
        if (C % 3 == 2 || C == N - 1) in.fillWord();
        if (symbol == 256) {
            stopChannel = C;
            return false;
        }
        std::int16_t* h = p.delta[C] + kBefore + j;
        const int* w = p.weights[C].w;
        int x = w[0] * h[-1] + w[1] * h[-2] + w[2] * h[-3] + w[3] * h[-4] - 8 * static_cast<int>(symbol);
        if constexpr (C == 0) p.shared[j] = static_cast<std::int16_t>(delta);
        delta = static_cast<std::int8_t>((x + w[4] * delta) >> 3);
        h[0] = static_cast<std::int16_t>(delta);
        p.symbol[C][j] = static_cast<std::uint8_t>(symbol);
        p.value[C] = static_cast<std::uint8_t>(p.value[C] + delta);
        o[C] = p.value[C];
        return true;
    };
    auto frame = [&]<unsigned... C>(std::integer_sequence<unsigned, C...>) __attribute__((always_inline)) {
        return (byte(std::integral_constant<unsigned, C>{}) && ...);
    };

    for (;;) {
        int end = left < kPeriod - from ? from + static_cast<int>(left) : kPeriod;
        for (j = from; j < end && in.bytesAhead() >= 24; ++j) {
            if (!frame(std::make_integer_sequence<unsigned, N>{})) break;
            o += N;
        }
        whole += j - from;
        left -= j - from;
        if (j < kPeriod || stopChannel < N) break;
        for (unsigned c = 0; c < N; ++c) {
            const std::int16_t* before = c == 0 ? p.shared : p.delta[c - 1] + kBefore;
            if (from == 0)
                addWholePeriodSums(p.delta[c] + kBefore, p.symbol[c], before, p.sums[c]);
            else
                addPeriodSums<false>(p.delta[c] + kBefore, p.symbol[c], before, from, kPeriod, p.sums[c]);
            adjustWeights(p.k[c], p.sums[c]);
            p.weights[c].set(p.k[c]);
            std::memcpy(p.delta[c], p.delta[c] + kPeriod, sizeof(std::int16_t) * kBefore);
            p.lastSymbol[c] = p.symbol[c][kPeriod - 1];
        }
        from = 0;
    }

    // The period left open: its sums so far and the channels' state as the plain
    // predictor would leave it. A switch inside the period's last frame leaves the channels
    // before it at the period's end.
    for (unsigned c = 0; c < N; ++c) {
        AudioChannel& v = run.channels[c];
        int end = j + (stopChannel < N && c < stopChannel ? 1 : 0);
        const std::int16_t* h = p.delta[c] + kBefore;
        const std::int16_t* before = c == 0 ? p.shared : p.delta[c - 1] + kBefore;
        if (end > from) addPeriodSums<false>(h, p.symbol[c], before, from, end, p.sums[c]);
        if (end == kPeriod) adjustWeights(p.k[c], p.sums[c]);  // a switch after its last byte
        std::memcpy(v.dif, p.sums[c], sizeof v.dif);
        std::memcpy(v.k, p.k[c], sizeof v.k);
        std::uint32_t bytes = static_cast<std::uint32_t>(whole) + static_cast<std::uint32_t>(end - j);
        v.byteCount += bytes;
        if (bytes > 0) {
            int symbol = end > from ? p.symbol[c][end - 1] : p.lastSymbol[c];
            v.lastValue = ((p.value[c] + symbol) & 0xFF) - symbol;
        }
        int t = end - 1;
        v.lastDelta = h[t];
        v.d[0] = h[t - 1];
        v.d[1] = h[t - 1] - h[t - 2];
        v.d[2] = h[t - 2] - h[t - 3];
        v.d[3] = h[t - 3] - h[t - 4];
    }
    input = in;
    run.channelDelta = delta;
    run.switchChannel = stopChannel;
    return static_cast<std::uint32_t>(o - out) + (stopChannel < N ? stopChannel : 0);
}

}  // namespace

std::uint32_t decodeAudioFrames(AudioFrames& run, BitInput& in, std::uint8_t* out, std::int64_t maxFrames) {
    run.switchChannel = run.count;
    if (maxFrames <= 0 || in.bytesAhead() < 24) return 0;
    std::uint32_t n = 0;
    switch (run.count) {
    case 1: n = framesOf<1>(run, in, out, maxFrames); break;
    case 2: n = framesOf<2>(run, in, out, maxFrames); break;
    case 3: n = framesOf<3>(run, in, out, maxFrames); break;
    case 4: n = framesOf<4>(run, in, out, maxFrames); break;
    default: break;
    }
    return n;
}

#else

std::uint32_t decodeAudioFrames(AudioFrames& run, BitInput&, std::uint8_t*, std::int64_t) {
    run.switchChannel = run.count;
    return 0;
}

#endif

}  // namespace rarextract
