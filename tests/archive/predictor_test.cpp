#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "archive/audio_frames.h"
#include "archive/audio_predictor.h"
#include "archive/unpack20.h"
#include "tests/archive/rar_stream.h"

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
        predictAudioByte(v, channelDelta, 0);  // a zero delta against zero history adds nothing
        EXPECT_EQ(v.k[c.weight], c.after) << c.name;
        for (auto dif : v.dif) EXPECT_EQ(dif, 0u) << c.name;
    }
}

namespace {

// Runs decodeAudioFrames over a stream of one audio table and `symbols`, from `states`.
std::uint32_t decodeFrames(unsigned channels, const std::vector<unsigned>& symbols, AudioChannel* states,
                           int& channelDelta, std::int64_t maxFrames, std::vector<std::uint8_t>& out,
                           unsigned& switchChannel) {
    rartest::PackedStream s;
    s.audioTable(channels);
    for (std::size_t n = 0; n < symbols.size(); ++n) s.audioDelta(n % channels, symbols[n]);
    rartest::Bytes bytes = s.finish();
    auto state = std::make_unique<UnpackState>();
    PackedInput packed;
    packed.file = fmemopen(bytes.data(), bytes.size(), "rb");
    packed.remaining = static_cast<std::uint32_t>(bytes.size());
    state->inputBuffer.source = &packed;
    state->input.reset(state->inputBuffer);
    readCodeLengths(*state);
    out.assign(symbols.size(), 0);
    AudioFrames run{state->audio, states, channelDelta, channels, 0};
    std::uint32_t n = decodeAudioFrames(run, state->input, out.data(), maxFrames);
    std::fclose(packed.file);
    channelDelta = run.channelDelta;
    switchChannel = run.switchChannel;
    out.resize(n);
    return n;
}

}  // namespace

// The frame form of the predictor (whole frames, the error sums added up per weight
// period) against the plain one, from states anywhere in a period (sums carried in, weights
// at their bounds): the same bytes and the same state where it stops, at the end of its
// budget or at a table switch inside a frame. Channels out of step with each other and
// states decoding cannot make are left to the plain predictor.
TEST(AudioPredictor, FramesMatchThePlainOne) {
    std::mt19937 rng(5);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int round = 0; round < 48; ++round) {
        const unsigned channels = 1 + round % 4;
        const int kind = round / 4 % 3;  // 0: to the budget's end, 1: a table switch, 2: not taken
        AudioChannel plain[4] = {};
        const unsigned phase = static_cast<unsigned>(between(0, 31));
        for (unsigned c = 0; c < channels; ++c) {
            AudioChannel& v = plain[c];
            for (int& k : v.k) k = between(0, 3) == 0 ? (between(0, 1) ? 16 : -17) : between(-17, 16);
            v.lastDelta = between(-128, 127);
            v.d[0] = between(-128, 127);
            for (int i = 1; i < 4; ++i) v.d[i] = between(-255, 255);
            v.lastValue = between(-255, 255);
            v.byteCount = phase + 32 * static_cast<unsigned>(between(0, 1000));
            for (auto& dif : v.dif) dif = static_cast<std::uint32_t>(between(0, static_cast<int>(phase) * 1279));
        }
        if (kind == 2) {
            if (channels > 1 && round % 2) plain[channels - 1].byteCount += 1;
            else plain[0].d[2] = 300;
        }
        int plainDelta = between(-128, 127);
        // One frame: a switch at once leaves channels without a byte of the run.
        const std::size_t frames = static_cast<std::size_t>(round % 3 == 0 ? 1 : between(2, 400));
        const unsigned switchAt = kind == 1 ? static_cast<unsigned>(between(0, static_cast<int>(channels) - 1)) : channels;
        std::vector<unsigned> symbols;
        for (std::size_t n = 0; n < frames * channels; ++n)
            symbols.push_back((n / 150) % 3 == 1 ? 0x7F : rng() & 0xFF);  // stretches push the weights
        if (kind == 1) {
            symbols.resize((frames - 1) * channels + switchAt);
            symbols.push_back(256);
        }
        std::vector<unsigned> stream = symbols;
        for (int n = 0; n < 64; ++n) stream.push_back(rng() & 0xFF);  // input beyond the budget

        AudioChannel framed[4];
        std::memcpy(framed, plain, sizeof framed);
        int framedDelta = plainDelta;
        std::vector<std::uint8_t> bytes;
        unsigned switchChannel = 0;
        std::uint32_t n = decodeFrames(channels, stream, framed, framedDelta, static_cast<std::int64_t>(frames),
                                       bytes, switchChannel);
        if (kind == 2) {
            EXPECT_EQ(n, 0u) << "round " << round;
            EXPECT_EQ(0, std::memcmp(framed, plain, sizeof framed)) << "round " << round;
            continue;
        }
        std::vector<std::uint8_t> expected;
        for (std::size_t i = 0; i < symbols.size() && symbols[i] != 256; ++i)
            expected.push_back(predictAudioByte(plain[i % channels], plainDelta, symbols[i]));
        ASSERT_EQ(bytes, expected) << "round " << round << ", " << channels << " channels";
        EXPECT_EQ(switchChannel, switchAt) << "round " << round;
        EXPECT_EQ(framedDelta, plainDelta) << "round " << round;
        for (unsigned c = 0; c < channels; ++c)
            EXPECT_EQ(0, std::memcmp(&framed[c], &plain[c], sizeof plain[c])) << "round " << round << " channel " << c;
    }
}
