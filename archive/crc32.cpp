#include "archive/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace rarextract {

std::uint32_t crcTable[256];

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::uint32_t tableEntry(std::uint32_t n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    return c;
}

// slice[k][b]: the CRC contribution of byte b followed by k zero bytes.
using SliceTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr SliceTables makeSlices() {
    SliceTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) t[0][n] = tableEntry(n);
    for (std::size_t k = 1; k < 16; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr SliceTables kSlices = makeSlices();

inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian host
}

}  // namespace

void buildCrcTable() {
    for (std::uint32_t n = 0; n < 256; ++n) crcTable[n] = tableEntry(n);
}

std::uint32_t crc32Bytewise(std::uint32_t value, const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto& t = kSlices[0];
    for (std::size_t i = 0; i < count; ++i) value = t[(value ^ p[i]) & 0xFF] ^ (value >> 8);
    return value;
}

std::uint32_t crc32(std::uint32_t value, const void* bytes, std::size_t count) {
    static_assert(std::endian::native == std::endian::little, "slicing assumes little-endian");
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto& s = kSlices;
    while (count >= 16) {
        std::uint32_t a = load32(p) ^ value, b = load32(p + 4), c = load32(p + 8),
                      d = load32(p + 12);
        value = s[15][a & 0xFF] ^ s[14][(a >> 8) & 0xFF] ^ s[13][(a >> 16) & 0xFF] ^
                s[12][a >> 24] ^ s[11][b & 0xFF] ^ s[10][(b >> 8) & 0xFF] ^
                s[9][(b >> 16) & 0xFF] ^ s[8][b >> 24] ^ s[7][c & 0xFF] ^
                s[6][(c >> 8) & 0xFF] ^ s[5][(c >> 16) & 0xFF] ^ s[4][c >> 24] ^
                s[3][d & 0xFF] ^ s[2][(d >> 8) & 0xFF] ^ s[1][(d >> 16) & 0xFF] ^ s[0][d >> 24];
        p += 16;
        count -= 16;
    }
    return crc32Bytewise(value, p, count);
}

}  // namespace rarextract
