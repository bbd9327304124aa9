// The wide form of the block decipher, for processors with AVX-512 byte permutes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rarextract {

bool wideCipherAvailable();

// Moves a key state past one ciphertext block.
using KeyAdvance = void (*)(std::uint32_t (&key)[4], const std::uint8_t* block);

// Deciphers the leading whole groups of 16 of `count` blocks in place when the processor
// allows, with `key` the key state before the first block; `advance` moves that key past one
// ciphertext block. Returns how many blocks it deciphered (0 when unavailable).
std::size_t decipherWide(std::uint8_t* blocks, std::size_t count, std::uint32_t (&key)[4],
                         const std::uint8_t (&table)[256], KeyAdvance advance);

}  // namespace rarextract
