// Canonical Huffman decoders of the version 2.0 compression: 16 left-justified 16-bit
// limits L, start positions P and the symbols S in code order.
#pragma once
#include <cstdint>

#include "archive/bit_input.h"

namespace rarextract {

struct Decoder {
    static constexpr unsigned kMaxSymbols = 298;
    // Codes up to kFastBits long are found with one lookup on the first bits.
    static constexpr unsigned kFastBits = 11;

    std::uint32_t limit[16];
    std::uint32_t start[16];
    std::uint16_t symbols[kMaxSymbols];
    std::uint32_t count;
    // (symbol << 6) | code length; length 0: the code is longer than kFastBits. The length
    // sits in the low bits because a shift by the whole entry then shifts by the length
    // (shift counts are taken modulo 64), which keeps one step off the decoder's critical path.
    std::uint16_t fast[1u << kFastBits];
};
static_assert(Decoder::kMaxSymbols <= 1024 && Decoder::kFastBits < 64, "fast entry layout");

// Builds a decoder from `count` code lengths (only their low 4 bits count).
void buildDecoder(Decoder& d, const std::uint8_t* lengths, unsigned count);

// The symbol whose code starts the 16 bits `peek`, and the code's length in `bits`.
// Exactly the limit search over L[1..15]: codes beyond the table map to S[0].
std::uint32_t lookupSymbol(const Decoder& d, std::uint32_t peek, unsigned& bits);

// The symbol of the code of length n that `v` (the next 16 bits, lowest cleared) starts.
[[gnu::always_inline]] inline std::uint32_t symbolOfLength(const Decoder& d, unsigned n, std::uint32_t v) {
    std::uint32_t index = d.start[n] + ((v - d.limit[n - 1]) >> (16 - n));
    if (index >= d.count) index = 0;
    return d.symbols[index];
}

// decodeSymbol with the search for long codes inline, for loops that must not make a call.
// The fast table holds every code of up to kFastBits bits, so where it has no entry the
// 16 bits lie above all limits up to that length and the search can start after it.
[[gnu::always_inline]] inline std::uint32_t decodeSymbolInline(const Decoder& d, BitInput& in) {
    std::uint32_t e = d.fast[in.peekTop<Decoder::kFastBits>()];
    if (__builtin_expect((e & 63) != 0, 1)) {
        in.skipModulo64(e);
        return e >> 6;
    }
    std::uint32_t v = in.peek16() & 0xFFFE;
    unsigned n = Decoder::kFastBits + 1;
    while (n < 15 && v >= d.limit[n]) ++n;
    in.skip(n);
    return symbolOfLength(d, n, v);
}

[[gnu::always_inline]] inline std::uint32_t decodeSymbol(const Decoder& d, BitInput& in) {
    std::uint32_t e = d.fast[in.peekTop<Decoder::kFastBits>()];
    if (e & 63) {
        in.skipModulo64(e);
        return e >> 6;
    }
    unsigned bits;
    std::uint32_t symbol = lookupSymbol(d, in.peek16(), bits);
    in.skip(bits);
    return symbol;
}

}  // namespace rarextract
