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

// Every 32 bytes: moves one weight toward the smallest error sum (the first of equal ones)
// and clears the sums. Without branches: which sum is smallest is the data's whim.
inline void adjustWeights(int (&k)[5], std::uint32_t (&dif)[11]) {
    std::uint32_t best = dif[0];
    unsigned index = 0;
    for (unsigned i = 1; i < 11; ++i) {
        bool smaller = dif[i] < best;
        best = smaller ? dif[i] : best;
        index = smaller ? i : index;
    }
    for (auto& d : dif) d = 0;
    // Sum 2j+1 lowers K(j+1) down to -17, sum 2j+2 raises it up to 16.
    for (unsigned j = 0; j < 5; ++j) {
        int up = (index == 2 * j + 2) & (k[j] < 16);
        int down = (index == 2 * j + 1) & (k[j] >= -16);
        k[j] += up - down;
    }
}

inline void adaptWeights(AudioChannel& v) { adjustWeights(v.k, v.dif); }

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

}  // namespace rarextract
