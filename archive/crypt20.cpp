/*
 * Derives a block cipher's key and substitution table from a password and deciphers packed data
 * with them as it is read. deriveKeys must come first; readPacked then fetches bytes and passes
 * them to decipherBlocks, which works in place. Every block processed changes cipher.key through
 * its ciphertext, so blocks must go through in stream order, none skipped or repeated.
 * decipherBlocks offers the data to the widest routine first, then takes four blocks at a time,
 * then single ones, with the key carried on in the same CipherState. A version of 0 means that
 * data passes through unchanged.
 */
#include "archive/crypt20.h"

#include <cstring>
#include <string.h>  // explicit_bzero

#include "archive/crc32.h"
#include "archive/crypt20_wide.h"
#include "archive/debug_log.h"
#include "archive/secret_page.h"

namespace rarextract {

namespace {

constexpr std::uint32_t kInitialKey[4] = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};

constexpr std::uint8_t kInitialTable[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84,
};

inline std::uint32_t rotl(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline std::uint32_t load32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = v >> 24;
}

inline std::uint32_t substituteWord(const std::uint8_t* t, std::uint32_t x) {
    return t[x & 0xFF] | (t[(x >> 8) & 0xFF] << 8) | (t[(x >> 16) & 0xFF] << 16) |
           (static_cast<std::uint32_t>(t[x >> 24]) << 24);
}

// The half s[2], s[3] moves over unchanged, and the other half is XORed with a function of it.
// That makes a round reversible without inverting the table: running the same rounds with the key
// words in reverse order undoes them.
inline void round(const CipherState& cipher, std::uint32_t (&s)[4], int i) {
    std::uint32_t k = cipher.key[i & 3];
    std::uint32_t t0 = s[0] ^ substituteWord(cipher.table, (s[2] + rotl(s[3], 11)) ^ k);
    std::uint32_t t1 = s[1] ^ substituteWord(cipher.table, (s[3] ^ rotl(s[2], 17)) + k);
    s[0] = s[2];
    s[1] = s[3];
    s[2] = t0;
    s[3] = t1;
}

// The key stream depends on every ciphertext block before it.
void advanceKeys(std::uint32_t (&key)[4], const std::uint8_t* block) {
    // Key word w takes bytes w, w + 4, w + 8 and w + 12 of the block; word 1, for example, is
    // changed by bytes 1, 5, 9 and 13.
    for (int g = 0; g < 4; ++g)
        for (int w = 0; w < 4; ++w) key[w] ^= crcTable[block[g * 4 + w]];
}

template <bool Encipher>
void cryptBlock(CipherState& cipher, std::uint8_t* block) {
    std::uint8_t ciphertext[kCipherBlock];
    // The block is overwritten in place, but the key has to advance by its ciphertext, so that is
    // saved first.
    if (!Encipher) std::memcpy(ciphertext, block, kCipherBlock);
    std::uint32_t s[4];
    for (int w = 0; w < 4; ++w) s[w] = load32(block + 4 * w) ^ cipher.key[w];
    for (int i = 0; i < 32; ++i) round(cipher, s, Encipher ? i : 31 - i);
    // The halves are stored swapped, so that the other direction can begin with the same round
    // function on the half it needs.
    store32(block, s[2] ^ cipher.key[0]);
    store32(block + 4, s[3] ^ cipher.key[1]);
    store32(block + 8, s[0] ^ cipher.key[2]);
    store32(block + 12, s[1] ^ cipher.key[3]);
    advanceKeys(cipher.key, Encipher ? block : ciphertext);
}

constexpr int kLanes = 4;

// One round for kLanes independent blocks at once: a block's rounds form one long chain of
// dependent table lookups, so interleaving blocks is what fills the processor.
[[gnu::always_inline]] inline void laneRound(const std::uint8_t* table, std::uint32_t (&s)[kLanes][4],
                                             const std::uint32_t (&k)[kLanes][4], int i) {
#pragma GCC unroll 4
    for (int b = 0; b < kLanes; ++b) {
        std::uint32_t key = k[b][i & 3];
        std::uint32_t t0 = s[b][0] ^ substituteWord(table, (s[b][2] + rotl(s[b][3], 11)) ^ key);
        std::uint32_t t1 = s[b][1] ^ substituteWord(table, (s[b][3] ^ rotl(s[b][2], 17)) + key);
        s[b][0] = s[b][2];
        s[b][1] = s[b][3];
        s[b][2] = t0;
        s[b][3] = t1;
    }
}

// Deciphers kLanes consecutive blocks in place. The key of each block follows from the
// ciphertext before it, so all keys are known before any block is deciphered.
void decipherLanes(CipherState& cipher, std::uint8_t* blocks) {
    std::uint32_t k[kLanes][4], s[kLanes][4];
    // Each block's key is copied before its own ciphertext advances it. This must finish before
    // the stores below overwrite the ciphertext, and it leaves cipher.key ready for the block
    // after these four.
    for (int b = 0; b < kLanes; ++b) {
        std::memcpy(k[b], cipher.key, sizeof k[b]);
        advanceKeys(cipher.key, blocks + kCipherBlock * b);
    }
    const std::uint8_t* table = cipher.table;
    for (int b = 0; b < kLanes; ++b)
        for (int w = 0; w < 4; ++w) s[b][w] = load32(blocks + kCipherBlock * b + 4 * w) ^ k[b][w];
    // Rounds 31 down to 0, four at a time so that each one's key word is a constant.
    for (int r = 0; r < 8; ++r) {
        laneRound(table, s, k, 3);
        laneRound(table, s, k, 2);
        laneRound(table, s, k, 1);
        laneRound(table, s, k, 0);
    }
    for (int b = 0; b < kLanes; ++b) {
        std::uint8_t* p = blocks + kCipherBlock * b;
        store32(p, s[b][2] ^ k[b][0]);
        store32(p + 4, s[b][3] ^ k[b][1]);
        store32(p + 8, s[b][0] ^ k[b][2]);
        store32(p + 12, s[b][1] ^ k[b][3]);
    }
    // Unlike a plain memset of an array about to go out of scope, this may not be optimized away.
    explicit_bzero(k, sizeof k);
}

}  // namespace

void decipherBlocks(CipherState& cipher, std::uint8_t* blocks, std::size_t count) {
    // Returns how many blocks it has done. Were that 0 of 11, the lanes would take 8 and the last
    // loop 3.
    std::size_t i = decipherWide(blocks, count, cipher.key, cipher.table, advanceKeys);
    for (; i + kLanes <= count; i += kLanes) decipherLanes(cipher, blocks + kCipherBlock * i);
    for (; i < count; ++i) decipherBlock(cipher, blocks + kCipherBlock * i);
}

void encipherBlock(CipherState& cipher, std::uint8_t* block) { cryptBlock<true>(cipher, block); }
void decipherBlock(CipherState& cipher, std::uint8_t* block) { cryptBlock<false>(cipher, block); }

// For callers that do not mind the password copy lying on this stack frame; the overload below
// lets them supply the memory, and wipes it in either case.
void deriveKeys(CipherState& cipher, const char* password, int version) {
    std::uint8_t buffer[kMaxPassword + 1];
    deriveKeys(cipher, password, version, buffer);
}

void deriveKeys(CipherState& cipher, const char* password, int version, std::uint8_t (&buffer)[kMaxPassword + 1]) {
    // The zero padding is part of the result. With five password bytes, the pair at i = 4 uses a
    // zero from buffer[5], and the enciphering loop covers a 16-byte block ending in eleven zeros.
    std::memset(buffer, 0, sizeof buffer);
    std::size_t n = std::strlen(password);
    if (n > kMaxPassword) n = kMaxPassword;  // the reader refuses longer ones before this
    std::memcpy(buffer, password, n);
    std::memcpy(cipher.key, kInitialKey, sizeof kInitialKey);
    // The swaps run on a local copy: stores to the shared table could alias the password
    // and the CRC table, which would keep every index in memory.
    std::uint8_t table[256];
    std::memcpy(table, kInitialTable, sizeof table);
    for (unsigned j = 0; j < 256; ++j) {
        for (std::size_t i = 0; i < n; i += 2) {
            // The subtraction may wrap below zero, and the mask brings it back into the table:
            // byte 5 with j = 7 gives index 254.
            unsigned x = crcTable[(buffer[i] - j) & 0xFF] & 0xFF;
            unsigned y = crcTable[(buffer[i + 1] + j) & 0xFF] & 0xFF;
            // Swap k exchanges positions x + k and x + i + 1 + 2k (mod 256).
            unsigned swaps = (y - x) & 0xFF;
            // With x = 250, y = 3 and i = 0 there are 9 swaps, first of positions 250 and 251,
            // then of 251 and 253. Equal x and y give none.
            unsigned b = x + static_cast<unsigned>(i) + 1;
            // Unrolled, the swaps overlap: about half the time of the rolled loop.
#pragma GCC unroll 4
            for (unsigned k = 0; k < swaps; ++k, ++x, b += 2) {
                std::uint8_t t = table[x & 0xFF];
                table[x & 0xFF] = table[b & 0xFF];
                table[b & 0xFF] = t;
            }
        }
    }
    // Must precede the loop below, since encipherBlock substitutes through cipher.table.
    std::memcpy(cipher.table, table, sizeof table);
    explicit_bzero(table, sizeof table);
    // The enciphered password itself is thrown away; what stays is the change each block makes to
    // cipher.key.
    for (std::size_t offset = 0; offset < n; offset += kCipherBlock) encipherBlock(cipher, buffer + offset);
    explicit_bzero(buffer, sizeof buffer);
    clearVectorRegisters();
    // Set last, because a version other than 0 is what makes readPacked decipher.
    cipher.version = version;
}

// Only switches deciphering off; key and table stay in memory until wipeCipher or the next
// deriveKeys.
void clearDecryption(CipherState& cipher) { cipher.version = 0; }

void wipeCipher(CipherState& cipher) {
    explicit_bzero(cipher.key, sizeof cipher.key);
    explicit_bzero(cipher.table, sizeof cipher.table);
    cipher.version = 0;
}

// Returns the number of bytes read, but whole blocks are deciphered: 20 bytes read means 32 bytes
// of buffer are rewritten, so it needs room up to the next block boundary. For encrypted data n
// should be a multiple of kCipherBlock, or the next call would start in the middle of a block.
std::size_t readPacked(PackedInput& in, std::uint8_t* buffer, std::size_t n) {
    std::size_t got = 0;
    if (n > 0) {
        if (n > in.remaining) n = in.remaining;
        if (!in.file) return 0;
        got = std::fread(buffer, 1, n, in.file);
        in.remaining -= static_cast<std::uint32_t>(got);
    }
    if (in.cipher.version == 0) return got;
    // For versions below 20 the bytes are returned as they were read, with only a log entry.
    if (in.cipher.version < 20) {
        RAR_LOG("Old Crypt() not supported!");
        return got;
    }
    decipherBlocks(in.cipher, buffer, (got + kCipherBlock - 1) / kCipherBlock);
    return got;
}

}  // namespace rarextract
