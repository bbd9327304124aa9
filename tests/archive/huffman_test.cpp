#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "archive/huffman.h"

using namespace rarextract;

namespace {

// The decoder's rule written out plainly: the first length whose limit lies above the
// masked 16 bits, then the offset from that length's first code.
std::uint32_t referenceDecode(const Decoder& d, std::uint32_t peek, unsigned& bits) {
    std::uint32_t v = peek & 0xFFFE;
    unsigned n = 15;
    for (unsigned k = 1; k <= 14; ++k) {
        if (v < d.limit[k]) {
            n = k;
            break;
        }
    }
    bits = n;
    std::uint32_t index = d.start[n] + ((v - d.limit[n - 1]) >> (16 - n));
    if (index >= d.count) index = 0;
    return d.symbols[index];
}

// Feeds `peek` as the first 16 bits of a stream (zeros after it) and decodes through the
// input and the table lookup (with the long-code search inline when asked); `bits` is what
// the input consumed.
std::uint32_t fastDecode(const Decoder& d, std::uint32_t peek, unsigned& bits, bool inlineSearch = false) {
    std::uint8_t stream[8] = {static_cast<std::uint8_t>(peek >> 8), static_cast<std::uint8_t>(peek)};
    std::FILE* f = fmemopen(stream, sizeof stream, "rb");
    PackedInput packed;
    packed.file = f;
    packed.remaining = sizeof stream;
    static InputBuffer buffer;
    buffer.source = &packed;
    BitInput in;
    in.reset(buffer);
    in.fill();
    std::uint32_t symbol = inlineSearch ? decodeSymbolInline(d, in) : decodeSymbol(d, in);
    bits = static_cast<unsigned>(sizeof stream * 8 - in.realBitsLeft());
    std::fclose(f);
    return symbol;
}

}  // namespace

TEST(Huffman, CanonicalCodesOfASmallTable) {
    // Lengths 2, 1, 3, 3: symbol 1 is "0", symbol 0 "10", symbols 2 and 3 "110" and "111".
    const std::uint8_t lengths[4] = {2, 1, 3, 3};
    Decoder d;
    buildDecoder(d, lengths, 4);
    struct Case {
        std::uint32_t peek;
        std::uint32_t symbol;
        unsigned bits;
    } cases[] = {{0x0000, 1, 1}, {0x7FFF, 1, 1}, {0x8000, 0, 2}, {0xBFFF, 0, 2},
                 {0xC000, 2, 3}, {0xDFFF, 2, 3}, {0xE000, 3, 3}, {0xFFFF, 3, 3}};
    for (const auto& c : cases) {
        unsigned bits = 0;
        EXPECT_EQ(lookupSymbol(d, c.peek, bits), c.symbol) << std::hex << c.peek;
        EXPECT_EQ(bits, c.bits) << std::hex << c.peek;
        EXPECT_EQ(fastDecode(d, c.peek, bits), c.symbol) << std::hex << c.peek;
        EXPECT_EQ(bits, c.bits) << std::hex << c.peek;
    }
}

// Random tables (complete, incomplete and over-full, with codes up to 15 bits) and random
// input: the table lookup and the limit search (called or inline) agree with the plain rule
// everywhere.
TEST(Huffman, LookupAgreesWithThePlainRuleOnRandomTables) {
    std::mt19937 rng(2024);
    for (int table = 0; table < 300; ++table) {
        unsigned count = std::uniform_int_distribution<unsigned>(1, Decoder::kMaxSymbols)(rng);
        unsigned maxLength = std::uniform_int_distribution<unsigned>(1, 15)(rng);
        std::vector<std::uint8_t> lengths(count);
        for (auto& l : lengths)
            l = static_cast<std::uint8_t>(std::uniform_int_distribution<unsigned>(0, maxLength)(rng));
        Decoder d;
        buildDecoder(d, lengths.data(), count);
        for (int i = 0; i < 2000; ++i) {
            std::uint32_t peek = rng() & 0xFFFF;
            unsigned expectedBits = 0, bits = 0;
            std::uint32_t expected = referenceDecode(d, peek, expectedBits);
            ASSERT_EQ(fastDecode(d, peek, bits), expected) << "table " << table << " peek " << peek;
            ASSERT_EQ(bits, expectedBits);
            ASSERT_EQ(fastDecode(d, peek, bits, true), expected) << "inline, table " << table << " peek " << peek;
            ASSERT_EQ(bits, expectedBits);
        }
    }
}

TEST(Huffman, CodesBeyondTheTableGiveTheFirstListedSymbol) {
    // One code of length 1 ("0" -> symbol 5): any stream starting with 1 is outside the
    // code and must decode to position 0 of the list, never read past it.
    std::uint8_t lengths[48] = {};
    lengths[5] = 1;
    Decoder d;
    buildDecoder(d, lengths, 48);
    unsigned bits = 0;
    EXPECT_EQ(lookupSymbol(d, 0x0000, bits), 5u);
    EXPECT_EQ(bits, 1u);
    EXPECT_EQ(lookupSymbol(d, 0xFFFF, bits), 5u);
    EXPECT_EQ(bits, 15u);
}
