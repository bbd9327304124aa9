// Canonical Huffman decoders of the version 2.0 compression: 16 left-justified 16-bit
// limits L, start positions P and the symbols S in code order.
#pragma once
#include <cstdint>

#include "archive/bit_input.h"

namespace rarextract {

struct Decoder {
    static constexpr unsigned kMaxSymbols = 298;
    // Codes up to kFastBits long are found with one lookup on the first bits.
    static constexpr unsigned kFastBits = 10;

    std::uint32_t limit[16];
    std::uint32_t start[16];
    std::uint16_t symbols[kMaxSymbols];
    std::uint32_t count;
    // (code length << 9) | symbol; length 0: the code is longer than kFastBits.
    std::uint16_t fast[1u << kFastBits];
};
static_assert(Decoder::kMaxSymbols < 512 && Decoder::kFastBits < 16, "fast entry layout");

// Builds a decoder from `count` code lengths (only their low 4 bits count).
void buildDecoder(Decoder& d, const std::uint8_t* lengths, unsigned count);

// The symbol whose code starts the 16 bits `peek`, and the code's length in `bits`.
// Exactly the limit search over L[1..15]: codes beyond the table map to S[0].
std::uint32_t lookupSymbol(const Decoder& d, std::uint32_t peek, unsigned& bits);

inline std::uint32_t decodeSymbol(const Decoder& d, BitInput& in) {
    std::uint32_t peek = in.peek16();
    std::uint32_t e = d.fast[peek >> (16 - Decoder::kFastBits)];
    if (e >> 9) {
        in.skip(e >> 9);
        return e & 0x1FF;
    }
    unsigned bits;
    std::uint32_t symbol = lookupSymbol(d, peek, bits);
    in.skip(bits);
    return symbol;
}

}  // namespace rarextract
