// Code lengths for the canonical Huffman codes of the version 2.0 format: at most 15 bits,
// and the codes the decompressor derives from them (shorter codes first, equal lengths in
// symbol order).
#pragma once
#include <cstdint>

namespace rarwriter {

constexpr unsigned kMaxCodeLength = 15;

struct Code {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;  // 0: the symbol has no code
};

// Lengths of an optimal prefix code for `freq` with no length above `limit`; symbols of
// frequency 0 get 0, a single used symbol gets length 1.
void buildLengths(const std::uint32_t* freq, unsigned count, unsigned limit, std::uint8_t* lengths);

void buildCodes(const std::uint8_t* lengths, unsigned count, Code* codes);

// Bits the symbols of `freq` take with `lengths`; ~0 when a used symbol has no code.
std::uint64_t codedBits(const std::uint32_t* freq, const std::uint8_t* lengths, unsigned count);

}  // namespace rarwriter
