#include "archive/huffman.h"

#include <cstring>

namespace rarextract {
namespace {

// L[k] is a multiple of 2^(16-k) (or the 0xFFFF cap that every masked value is below), so
// for codes of at most kFastBits bits the first kFastBits bits decide the symbol, and each
// code of length n fills an aligned run of 2^(kFastBits-n) entries.
void buildFastTable(Decoder& d) {
    constexpr unsigned shift = 16 - Decoder::kFastBits;
    constexpr std::uint32_t size = 1u << Decoder::kFastBits;
    std::uint32_t prefix = 0;
    for (unsigned n = 1; n <= Decoder::kFastBits; ++n) {
        std::uint32_t end = (d.limit[n] + (1u << shift) - 1) >> shift;
        if (end > size) end = size;
        std::uint32_t run = 1u << (Decoder::kFastBits - n);
        for (; prefix < end; prefix += run) {
            std::uint16_t e = static_cast<std::uint16_t>((symbolOfLength(d, n, prefix << shift) << 6) | n);
            for (std::uint32_t i = 0; i < run; ++i) d.fast[prefix + i] = e;
        }
    }
    for (; prefix < size; ++prefix) d.fast[prefix] = 0;
}

}  // namespace

void buildDecoder(Decoder& d, const std::uint8_t* lengths, unsigned count) {
    std::uint32_t perLength[16] = {};
    for (unsigned i = 0; i < count; ++i) ++perLength[lengths[i] & 15];
    perLength[0] = 0;
    d.limit[0] = 0;
    d.start[0] = 0;
    std::uint32_t n = 0;
    for (unsigned k = 1; k < 16; ++k) {
        n = 2 * (n + perLength[k]);
        std::uint32_t l = n << (15 - k);
        d.limit[k] = l > 0xFFFF ? 0xFFFF : l;
        d.start[k] = d.start[k - 1] + perLength[k - 1];
    }
    // Positions no code reaches read as symbol 0, not as a previous table's symbol.
    std::memset(d.symbols, 0, sizeof d.symbols);
    std::uint32_t next[16];
    std::memcpy(next, d.start, sizeof next);
    for (unsigned i = 0; i < count; ++i) {
        unsigned len = lengths[i] & 15;
        if (len) d.symbols[next[len]++] = static_cast<std::uint16_t>(i);
    }
    d.count = count;
    buildFastTable(d);
}

std::uint32_t lookupSymbol(const Decoder& d, std::uint32_t peek, unsigned& bits) {
    std::uint32_t v = peek & 0xFFFE;
    unsigned n = 1;
    while (n < 15 && v >= d.limit[n]) ++n;
    bits = n;
    return symbolOfLength(d, n, v);
}

}  // namespace rarextract
