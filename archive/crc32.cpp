/*
 * Computes one CRC-32 in three ways that agree bit for bit: a byte loop, 16-byte table steps and
 * carry-less multiplication. crc32 picks by processor and length, and the two faster ways hand
 * their last few bytes to the byte loop. None of them complements the value, so a result can be
 * passed in as the start for the next piece of data. The tables are computed at compile time;
 * crcTable is a run-time copy of the first one for other code.
 */
#include "archive/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rarextract {

std::uint32_t crcTable[256];

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Eight steps, lowest bit first. For n = 128, seven shifts leave 1, and the eighth step turns that
// into kPolynomial.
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
    // Each row is the one before it pushed through one more zero byte, so rows must be filled in
    // rising order.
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

// Until this has run crcTable is all zeros, so it must come before any key derivation or
// deciphering that indexes it. The CRC functions here read kSlices and do not depend on it.
void buildCrcTable() {
    // Once: a load decoding ahead on another thread reads the table meanwhile.
    static const bool built = (std::memcpy(crcTable, kSlices[0].data(), sizeof crcTable), true);
    (void)built;
}

std::uint32_t crc32Bytewise(std::uint32_t value, const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto& t = kSlices[0];
    for (std::size_t i = 0; i < count; ++i) value = t[(value ^ p[i]) & 0xFF] ^ (value >> 8);
    return value;
}

#if defined(__x86_64__)
namespace {

// Carry-less multiplication folding: 64 bytes per step in four lanes, then a Barrett
// reduction to 32 bits. The constants are powers of x modulo the polynomial, bit-reflected.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i data) {
    // Multiplies the low halves and the high halves separately; together the products stand for x
    // moved forward by the distance k was made for, ready to be combined with the data found
    // there.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         data);
}

// `count` is at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32Folded(std::uint32_t value,
                                                                   const unsigned char* p,
                                                                   std::size_t count) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    // The running value enters through the first four bytes, just as the byte loop would mix it
    // into them.
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    count -= 64;
    // For count = 160, 64 bytes are loaded above, one pass here takes 64 more, and the last 32 go
    // through two single folds below.
    for (; count >= 64; p += 64, count -= 64) {
        x0 = fold(x0, k1k2, load(p));
        x1 = fold(x1, k1k2, load(p + 16));
        x2 = fold(x2, k1k2, load(p + 32));
        x3 = fold(x3, k1k2, load(p + 48));
    }
    // x0 holds the earliest data, so the lanes are joined in this order, each fold moving 16 bytes
    // ahead.
    x0 = fold(fold(fold(x0, k3k4, x1), k3k4, x2), k3k4, x3);
    for (; count >= 16; p += 16, count -= 16) x0 = fold(x0, k3k4, load(p));
    // 128 to 64 bits, 64 to 32 bits, then the reduction.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(x0, k3k4, 0x10), _mm_srli_si128(x0, 8));
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k5, 0x00), _mm_srli_si128(x0, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x0), 1));
}

// Reads as false until its initializer has run; an earlier call then takes the table path and gets
// the same result.
const bool kHaveClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");

}  // namespace
#endif

std::uint32_t crc32(std::uint32_t value, const void* bytes, std::size_t count) {
#if defined(__x86_64__)
    if (kHaveClmul && count >= 64) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        // Rounds down to a multiple of 16: of 100 bytes, 96 are folded and 4 go to the byte loop.
        std::size_t folded = count & ~std::size_t{15};
        value = crc32Folded(value, p, folded);
        return crc32Bytewise(value, p + folded, count - folded);
    }
#endif
    return crc32Slicing(value, bytes, count);
}

std::uint32_t crc32Slicing(std::uint32_t value, const void* bytes, std::size_t count) {
    static_assert(std::endian::native == std::endian::little, "slicing assumes little-endian");
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto& s = kSlices;
    while (count >= 16) {
        // Only the first word takes in the old value, whose four bytes are used up by the first
        // four data bytes.
        std::uint32_t a = load32(p) ^ value, b = load32(p + 4), c = load32(p + 8),
                      d = load32(p + 12);
        // The row is the number of bytes that still follow within the 16: the first byte has 15
        // after it, the last has none.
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
