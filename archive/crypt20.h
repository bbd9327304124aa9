// The packed-data reader and the block cipher of the version 2.0 format: 16-byte blocks,
// 32 rounds, four key words that change after every block and a password-dependent
// substitution table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace rarextract {

// One direction of the cipher: the key words and the substitution table. The same state
// serves enciphering (a writer) and deciphering (the reader); each block moves the keys on.
struct CipherState {
    std::uint32_t key[4] = {};
    std::uint8_t table[256] = {};
    int version = 0;  // 0: no decryption; else the member's unpack version
};

constexpr std::size_t kCipherBlock = 16;
constexpr std::size_t kMaxPassword = 255;

// Sets key and table from the password (at most kMaxPassword characters; longer ones are
// cut) for a member that needs unpack version `version`. Needs buildCrcTable.
void deriveKeys(CipherState& cipher, const char* password, int version);
// The same, with the working copy of the password in `scratch` (memory the caller keeps out
// of core dumps, say), zeroed again before it returns.
void deriveKeys(CipherState& cipher, const char* password, int version, std::uint8_t (&scratch)[kMaxPassword + 1]);
// No decryption for the next member.
void clearDecryption(CipherState& cipher);
// Zeroes keys, table and version.
void wipeCipher(CipherState& cipher);

void encipherBlock(CipherState& cipher, std::uint8_t* block);
void decipherBlock(CipherState& cipher, std::uint8_t* block);
// The same as decipherBlock on each of `count` consecutive blocks in turn, only faster.
void decipherBlocks(CipherState& cipher, std::uint8_t* blocks, std::size_t count);

// The source of one member's packed data: the open archive, positioned at the data, the
// bytes of it still to be read, and the cipher when the member is encrypted.
struct PackedInput {
    std::FILE* file = nullptr;
    std::uint32_t remaining = 0;
    CipherState cipher;
};

// Reads up to n bytes of the member's packed data from the archive, decrypting whole blocks
// when the member is encrypted. Encrypted reads should be multiples of kCipherBlock; a
// final partial block is deciphered in place over the caller's buffer, which must have room
// for the whole block.
std::size_t readPacked(PackedInput& in, std::uint8_t* buffer, std::size_t n);

}  // namespace rarextract
