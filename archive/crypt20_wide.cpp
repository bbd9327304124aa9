// Sixteen cipher blocks at once with AVX-512: word w of every block in one register, and
// the substitution table applied to all 64 byte lanes by two-table byte permutes (128
// entries each, chosen by the top bit of each byte).
#include "archive/crypt20_wide.h"

#if defined(__x86_64__)
// GCC 12's AVX-512 headers start gathers and rotates from an "undefined" register and then
// warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstring>
#include <string.h>  // explicit_bzero

namespace rarextract {
namespace {

// Compiles just the marked functions for AVX-512 while the rest keeps the build's own instruction
// set, so they may run only after wideCipherAvailable() has returned true.
#define RAR_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Table {
    __m512i t[4];
};

// Each permute uses the low 7 bits of a byte b, so low holds table[b & 127] and high holds
// table[128 + (b & 127)]; the mask of top bits picks between them. Byte 0x85 takes entry 5 of the
// upper half, table[133].
RAR_WIDE_TARGET inline __m512i substitute(const Table& table, __m512i x) {
    __m512i low = _mm512_permutex2var_epi8(table.t[0], x, table.t[1]);
    __m512i high = _mm512_permutex2var_epi8(table.t[2], x, table.t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// Both new words are computed from the old s[2] and s[3], so they wait in t0 and t1 until the old
// pair has moved down.
RAR_WIDE_TARGET inline void wideRound(const Table& table, __m512i (&s)[4], __m512i key) {
    __m512i t0 = _mm512_xor_si512(
        s[0], substitute(table, _mm512_xor_si512(_mm512_add_epi32(s[2], _mm512_rol_epi32(s[3], 11)), key)));
    __m512i t1 = _mm512_xor_si512(
        s[1], substitute(table, _mm512_add_epi32(_mm512_xor_si512(s[3], _mm512_rol_epi32(s[2], 17)), key)));
    s[0] = s[2];
    s[1] = s[3];
    s[2] = t0;
    s[3] = t1;
}

RAR_WIDE_TARGET void decipher16(std::uint8_t* blocks, const std::uint32_t (&keys)[4][16],
                                const Table& table) {
    // Counted in 4-byte units: lane b reads 16 * b bytes in, and the 4 * w added to the base
    // address selects word w of each block.
    const __m512i index = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60);
    __m512i k[4], s[4];
    for (int w = 0; w < 4; ++w) {
        k[w] = _mm512_loadu_si512(keys[w]);
        s[w] = _mm512_xor_si512(_mm512_i32gather_epi32(index, blocks + 4 * w, 4), k[w]);
    }
    // Eight passes of four make the 32 rounds, with the key words taken from 3 down to 0.
    for (int r = 0; r < 8; ++r) {
        wideRound(table, s, k[3]);
        wideRound(table, s, k[2]);
        wideRound(table, s, k[1]);
        wideRound(table, s, k[0]);
    }
    // Undoes the last round's exchange of the two pairs: s[2] and s[3] leave as words 0 and 1.
    __m512i out[4] = {_mm512_xor_si512(s[2], k[0]), _mm512_xor_si512(s[3], k[1]),
                      _mm512_xor_si512(s[0], k[2]), _mm512_xor_si512(s[1], k[3])};
    for (int w = 0; w < 4; ++w) _mm512_i32scatter_epi32(blocks + 4 * w, index, out[w], 4);
}

RAR_WIDE_TARGET std::size_t decipherWideImpl(std::uint8_t* blocks, std::size_t count, std::uint32_t (&key)[4],
                                             const std::uint8_t (&substitution)[256],
                                             KeyAdvance advance) {
    Table table;
    for (int i = 0; i < 4; ++i) table.t[i] = _mm512_loadu_si512(substitution + 64 * i);
    std::size_t done = 0;
    // Up to 15 trailing blocks stay untouched. With count 37, done ends at 32 and key is the state
    // before block 32.
    for (; done + 16 <= count; done += 16) {
        std::uint8_t* group = blocks + 16 * done;
        std::uint32_t keys[4][16];
        // Each key state depends on the ciphertext before it, so all 16 are collected before
        // decipher16 overwrites the group in place.
        for (int b = 0; b < 16; ++b) {
            for (int w = 0; w < 4; ++w) keys[w][b] = key[w];
            advance(key, group + 16 * b);
        }
        decipher16(group, keys, table);
        // Unlike a plain memset of an array about to go out of scope, this clearing is not
        // optimised away.
        explicit_bzero(keys, sizeof keys);
    }
    explicit_bzero(&table, sizeof table);
    return done;
}

}  // namespace

bool wideCipherAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

std::size_t decipherWide(std::uint8_t* blocks, std::size_t count, std::uint32_t (&key)[4],
                         const std::uint8_t (&table)[256], KeyAdvance advance) {
    if (!wideCipherAvailable()) return 0;
    return decipherWideImpl(blocks, count, key, table, advance);
}

}  // namespace rarextract

#else

namespace rarextract {
bool wideCipherAvailable() { return false; }
std::size_t decipherWide(std::uint8_t*, std::size_t, std::uint32_t (&)[4], const std::uint8_t (&)[256],
                         KeyAdvance) {
    return 0;
}
}  // namespace rarextract

#endif
