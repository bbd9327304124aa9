// The writer's code building against the reader's decoders: length-limited Huffman codes
// that decode back to their symbols, and the slot helpers against the value tables.
#include <gtest/gtest.h>

#include <vector>

#include "archive/huffman.h"
#include "archive/lz_tables.h"
#include "archive/writer/bit_writer.h"
#include "archive/writer/huffman_lengths.h"
#include "archive/writer/lz_symbols.h"

namespace {

using namespace rarwriter;

// Each used length l claims 2^(limit - l) of the 2^limit bit patterns; length 0 means no code. A
// complete code adds up to exactly 1 << limit: with limit 3, lengths 1, 2, 2 give 4 + 2 + 2 = 8.
// No length may exceed limit, or the shift count wraps.
std::uint64_t kraftSum(const std::vector<std::uint8_t>& lengths, unsigned limit) {
    std::uint64_t sum = 0;
    for (auto l : lengths)
        if (l) sum += 1ull << (limit - l);
    return sum;
}

struct FreqCase {
    const char* name;
    std::vector<std::uint32_t> freq;
};

std::vector<FreqCase> freqCases() {
    std::vector<FreqCase> cases;
    // Fibonacci weights drive plain Huffman coding to its deepest tree: 40 symbols can need 39-bit
    // codes. The largest weight, 102334155, still fits in 32 bits.
    std::vector<std::uint32_t> fib(40);
    fib[0] = fib[1] = 1;
    for (std::size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
    cases.push_back({"fibonacci needs the limit", fib});
    cases.push_back({"single symbol", {0, 0, 5, 0}});
    cases.push_back({"two symbols", {0, 9, 1}});
    std::vector<std::uint32_t> wide(298, 0);
    for (unsigned i = 0; i < wide.size(); i += 3) wide[i] = 1 + (i * 7919) % 1000;
    cases.push_back({"sparse main alphabet", wide});
    cases.push_back({"all equal", std::vector<std::uint32_t>(257, 4)});
    return cases;
}

TEST(WriterCodes, LengthsAreLimitedCompleteAndDecodeWithTheReader) {
    for (const auto& c : freqCases()) {
        SCOPED_TRACE(c.name);
        unsigned n = static_cast<unsigned>(c.freq.size());
        std::vector<std::uint8_t> lengths(n);
        buildLengths(c.freq.data(), n, kMaxCodeLength, lengths.data());
        unsigned used = 0;
        for (unsigned i = 0; i < n; ++i) {
            EXPECT_EQ(lengths[i] != 0, c.freq[i] != 0) << i;
            EXPECT_LE(lengths[i], kMaxCodeLength);
            used += c.freq[i] != 0;
        }
        // A lone symbol cannot fill the code space, so completeness is asked only from two symbols
        // up.
        if (used > 1) {
            EXPECT_EQ(kraftSum(lengths, kMaxCodeLength), 1ull << kMaxCodeLength);
        }
        // Every symbol's code, written and read back with the reader's decoder.
        std::vector<Code> codes(n);
        buildCodes(lengths.data(), n, codes.data());
        std::vector<std::uint8_t> bytes;
        BitWriter out(bytes);
        // Unused symbols go through put as well; the reading loop skips them, so they must add no
        // bits.
        for (unsigned i = 0; i < n; ++i) out.put(codes[i].bits, codes[i].length);
        out.flush();
        // The window below reads three bytes at a time, so the last codes need bytes after them.
        bytes.resize(bytes.size() + 8, 0);
        rarextract::Decoder d;
        rarextract::buildDecoder(d, lengths.data(), n);
        std::size_t bit = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (!lengths[i]) continue;
            std::size_t byte = bit / 8;
            // Three bytes hold 16 bits from any bit offset. At bit 11 the read starts at byte 1
            // and shifts right by 5; the mask in the lookup drops the 3 bits already consumed.
            std::uint32_t window = (bytes[byte] << 16 | bytes[byte + 1] << 8 | bytes[byte + 2]) >> (8 - bit % 8);
            unsigned length = 0;
            EXPECT_EQ(rarextract::lookupSymbol(d, window & 0xFFFF, length), i);
            EXPECT_EQ(length, lengths[i]);
            bit += lengths[i];
        }
    }
}

TEST(WriterCodes, SlotsMatchTheValueTables) {
    using namespace rarextract;
    for (std::uint32_t v = 0; v <= kMaxCodedLength; ++v) {
        unsigned s = lengthSlot(v);
        ASSERT_LT(s, 28u);
        // The base comparison goes first because the unsigned subtraction would wrap for a v below
        // the base.
        ASSERT_TRUE(kLengthBase[s] <= v && v - kLengthBase[s] < (1u << kLengthBits[s])) << v;
    }
    // Below 64 each distance is tried; from there the step grows with v, such as 101 at 6400. The
    // maximum itself is checked after the loop.
    for (std::uint32_t v = 0; v < kMaxDistance; v += 1 + v / 64) {
        unsigned s = distanceSlot(v);
        ASSERT_LT(s, 48u);
        ASSERT_TRUE(kDistanceBase[s] <= v && v - kDistanceBase[s] < (1u << kDistanceBits[s])) << v;
    }
    EXPECT_EQ(distanceSlot(kMaxDistance), 47u);
    for (std::uint32_t v = 0; v < kMaxShortDistance; ++v) {
        unsigned s = shortSlot(v);
        ASSERT_TRUE(kShortBase[s] <= v && v - kShortBase[s] < (1u << kShortBits[s])) << v;
    }
}

TEST(WriterCodes, BonusesFollowTheDistanceThresholds) {
    // Neighbouring values straddle each step: 0x100 to 0x101 raises only the remembered bonus,
    // while 0x1FFF to 0x2000 and 0x3FFFF to 0x40000 raise both.
    struct Case {
        std::uint32_t distance;
        unsigned longBonus, rememberedBonus;
    } cases[] = {{1, 0, 0}, {0x100, 0, 0}, {0x101, 0, 1}, {0x1FFF, 0, 1}, {0x2000, 1, 2},
                 {0x3FFFF, 1, 2}, {0x40000, 2, 3}, {kMaxDistance, 2, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(longBonus(c.distance), c.longBonus) << c.distance;
        EXPECT_EQ(rememberedBonus(c.distance), c.rememberedBonus) << c.distance;
    }
}

}  // namespace
