// The packed-data reader and the block cipher of the version 2.0 format: 16-byte blocks,
// 32 rounds, four key words that change after every block and a password-dependent
// substitution table.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rarextract {

struct CipherState {
    std::uint32_t key[4];
    std::uint8_t table[256];
    int version = 0;                  // 0: no decryption; else the member's unpack version
    std::uint32_t remainingPacked = 0;  // packed bytes of the member still to be read
};

extern CipherState cipher;

constexpr std::size_t kCipherBlock = 16;
constexpr std::size_t kMaxPassword = 255;

// Sets key and table from the password (non-empty, at most kMaxPassword characters) for
// a member that needs unpack version `version`.
void deriveKeys(const char* password, int version);
// No decryption for the next member.
void clearDecryption();
// Zeroes keys, table and every derived value (after each extraction).
void wipeCipher();

void encipherBlock(std::uint8_t* block);
void decipherBlock(std::uint8_t* block);
// The same as decipherBlock on each of `count` consecutive blocks in turn, only faster.
void decipherBlocks(std::uint8_t* blocks, std::size_t count);

// Reads up to n bytes of the member's packed data from the archive, decrypting whole blocks
// when the member is encrypted. Encrypted reads should be multiples of kCipherBlock; a
// final partial block is deciphered in place over the caller's buffer, which must have room
// for the whole block.
std::size_t readPacked(std::uint8_t* buffer, std::size_t n);

}  // namespace rarextract
