#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "archive/audio_predictor.h"

using namespace rarextract;

TEST(AudioPredictor, FirstBytesFromAFreshChannel) {
    AudioChannel v{};
    int channelDelta = 0;
    // Nothing predicted yet: the byte is 0 - 5; the delta of -5 becomes the history.
    EXPECT_EQ(predictAudioByte(v, channelDelta, 5), 0xFB);
    EXPECT_EQ(v.lastValue, -5);
    EXPECT_EQ(v.lastDelta, -5);
    EXPECT_EQ(channelDelta, -5);
    for (auto dif : v.dif) EXPECT_EQ(dif, 40u);  // |5 * 8| against all-zero history
    // Next: prediction (8 * -5) >> 3 = -5, as a byte 251; 251 - 254 = -3.
    EXPECT_EQ(predictAudioByte(v, channelDelta, 254), 0xFD);
    EXPECT_EQ(v.d[0], -5);
    EXPECT_EQ(v.d[1], -5);
    EXPECT_EQ(v.lastDelta, 2);
    EXPECT_EQ(v.lastValue, -3);
}

TEST(AudioPredictor, WeightsAndSharedChannelDelta) {
    AudioChannel v{};
    v.k[0] = 2;
    v.k[4] = -1;
    v.lastValue = 10;
    v.lastDelta = 3;
    v.d[0] = 1;
    int channelDelta = 4;
    // D2 = 3 - 1 = 2, D1 = 3; (80 + 2*3 - 1*4) >> 3 = 10; 10 - 7 = 3.
    EXPECT_EQ(predictAudioByte(v, channelDelta, 7), 3);
    EXPECT_EQ(channelDelta, -7);
    const std::uint32_t expected[11] = {56, 53, 59, 54, 58, 56, 56, 56, 56, 52, 60};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v.dif[i], expected[i]) << i;
}

TEST(AudioPredictor, NegativeSumsShiftWithTheirSign) {
    AudioChannel v{};
    v.lastValue = -5;
    v.lastDelta = 1;
    v.k[0] = -1;
    int channelDelta = 0;
    // -40 - 1 = -41; an arithmetic shift gives -6 (byte 250), a division would give 251.
    EXPECT_EQ(predictAudioByte(v, channelDelta, 0), 0xFA);
}

TEST(AudioPredictor, WeightAdaptsEvery32Bytes) {
    struct Case {
        const char* name;
        int smallest;  // index of the smallest error sum, -1: all equal
        int weight, before, after;
    } cases[] = {
        {"ties keep index 0", -1, 0, 3, 3},   {"1 lowers K1", 1, 0, 0, -1},
        {"2 raises K1", 2, 0, 0, 1},          {"4 raises K2", 4, 1, 5, 6},
        {"7 lowers K4", 7, 3, 0, -1},         {"10 raises K5", 10, 4, 0, 1},
        {"K2 stops at 16", 4, 1, 16, 16},     {"K1 stops below -16", 1, 0, -17, -17},
        {"K1 may reach -17", 1, 0, -16, -17},
    };
    for (const auto& c : cases) {
        AudioChannel v{};
        v.byteCount = 31;
        v.k[c.weight] = c.before;
        for (int i = 0; i < 11; ++i) v.dif[i] = (c.smallest < 0 || i != c.smallest) ? 1000 : 10;
        int channelDelta = 0;
#if defined(__SSE2__)
        PackedAudioChannel packed;
        ASSERT_TRUE(packAudioChannel(v, packed));
        int packedDelta = 0;
        predictPackedAudioByte(packed, packedDelta, 0);
        EXPECT_EQ(packed.k[c.weight], c.after) << c.name << " (packed)";
        std::uint32_t sums[11];
        packed.sums(sums);
        for (auto dif : sums) EXPECT_EQ(dif, 0u) << c.name << " (packed)";
#endif
        predictAudioByte(v, channelDelta, 0);  // a zero delta against zero history adds nothing
        EXPECT_EQ(v.k[c.weight], c.after) << c.name;
        for (auto dif : v.dif) EXPECT_EQ(dif, 0u) << c.name;
    }
}

#if defined(__SSE2__)
// The decoder's packed form of the predictor against the plain one: the same bytes and, at
// any point, the same state, over long random runs (many weight updates, weights pushed to
// both limits by runs of equal deltas) for one to four channels.
TEST(AudioPredictor, PackedFormMatchesThePlainOne) {
    std::mt19937 rng(7);
    for (unsigned channels = 1; channels <= 4; ++channels) {
        AudioChannel plain[4] = {}, check;
        PackedAudioChannel packed[4];
        for (unsigned i = 0; i < channels; ++i) ASSERT_TRUE(packAudioChannel(plain[i], packed[i]));
        int plainDelta = 0, packedDelta = 0;
        for (int n = 0; n < 40000; ++n) {
            unsigned ch = n % channels;
            // Stretches of one repeated delta drive the weights to their bounds.
            unsigned delta = (n / 500) % 3 == 0 ? 0x80 : rng() & 0xFF;
            ASSERT_EQ(predictAudioByte(plain[ch], plainDelta, delta),
                      predictPackedAudioByte(packed[ch], packedDelta, delta))
                << channels << " channels, byte " << n;
            ASSERT_EQ(plainDelta, packedDelta);
            if (n % 997 == 0) {
                unpackAudioChannel(packed[ch], check);
                ASSERT_EQ(0, std::memcmp(&check, &plain[ch], sizeof check)) << "byte " << n;
            }
        }
    }
}

TEST(AudioPredictor, StateWithSumsBeyondSixteenBitsIsNotPacked) {
    AudioChannel v{};
    PackedAudioChannel p;
    v.byteCount = 31;
    v.dif[4] = 31 * PackedAudioChannel::kMaxError;
    EXPECT_TRUE(packAudioChannel(v, p));
    v.dif[4] += 1;
    EXPECT_FALSE(packAudioChannel(v, p));
}
#endif
