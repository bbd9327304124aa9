/*
 * Holds the fast CRC-32 routines to the byte-by-byte one, which is itself checked against known
 * values. The functions take and return the raw register, so a standard CRC needs 0xFFFFFFFF in
 * and an inversion of the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "archive/crc32.h"

using namespace rarextract;

TEST(Crc32, KnownValues) {
    struct Case {
        const char* text;
        std::uint32_t crc;
    } cases[] = {{"", 0x00000000u}, {"abc", 0x352441C2u}, {"123456789", 0xCBF43926u}};
    for (const auto& c : cases) {
        std::size_t n = std::strlen(c.text);
        // For the empty text the register stays 0xFFFFFFFF, whose inversion is the expected 0.
        EXPECT_EQ(~crc32(0xFFFFFFFFu, c.text, n), c.crc) << c.text;
        EXPECT_EQ(~crc32Bytewise(0xFFFFFFFFu, c.text, n), c.crc) << c.text;
    }
}

TEST(Crc32, TableIsTheReflectedPolynomial) {
    buildCrcTable();
    EXPECT_EQ(crcTable[0], 0u);
    EXPECT_EQ(crcTable[1], 0x77073096u);
    // Index 128 has only its top bit set, so just the last of eight shifts brings in the
    // polynomial, which appears unchanged.
    EXPECT_EQ(crcTable[128], 0xEDB88320u);
    EXPECT_EQ(crcTable[255], 0x2D02EF8Du);
}

// The folding and 16-byte steps must give the byte loop's value for every length and alignment, also
// when a long buffer is fed in pieces.
TEST(Crc32, FastPathsMatchTheByteLoop) {
    std::mt19937 rng(7);
    // The extra 64 bytes leave room for the furthest read, offset 15 plus 4096.
    std::vector<unsigned char> data(4096 + 64);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 63u, 64u, 65u, 80u, 127u, 128u, 255u, 4096u}) {
            std::uint32_t expected = crc32Bytewise(0x12345678u, data.data() + offset, n);
            ASSERT_EQ(crc32(0x12345678u, data.data() + offset, n), expected) << offset << " " << n;
            ASSERT_EQ(crc32Slicing(0x12345678u, data.data() + offset, n), expected) << offset << " " << n;
        }
    std::uint32_t pieces = 0xFFFFFFFFu;
    // 4160 bytes make 112 pieces of 37 and a last one of 16, hence the min.
    for (std::size_t at = 0; at < data.size(); at += 37)
        pieces = crc32(pieces, data.data() + at, std::min<std::size_t>(37, data.size() - at));
    EXPECT_EQ(pieces, crc32Bytewise(0xFFFFFFFFu, data.data(), data.size()));
}
