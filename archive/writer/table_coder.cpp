/*
 * Turns a table of code lengths into symbols for deltas and runs, builds a small code for those
 * symbols and counts the bits. The same planning serves the cost query and the actual sending, so
 * tableBits gives the size writeTable will produce as long as both see the same previous lengths.
 * Each table is planned twice, with deltas from zero and from the previous table, and the shorter
 * plan wins.
 */
#include "archive/writer/table_coder.h"

#include <cstring>
#include <vector>

#include "archive/writer/huffman_lengths.h"

namespace rarwriter {
namespace {

using rarextract::kCodeLengthSymbols;
using rarextract::kMaxTableSize;

struct LengthSymbol {
    std::uint8_t symbol;  // 0-15 delta, 16 repeat, 17 and 18 zero runs
    std::uint8_t extra;
};

// With these widths symbol 16 covers runs of 3 to 6, 17 runs of 3 to 10, and 18 runs of 11 to 138.
constexpr unsigned kExtraBits[kCodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 2, 3, 7};

unsigned runOf(const std::uint8_t* lengths, unsigned size, unsigned i, std::uint8_t value) {
    unsigned n = 0;
    while (i + n < size && lengths[i + n] == value) ++n;
    return n;
}

// The code-length symbols of a table; `base` is what the deltas are taken from.
std::vector<LengthSymbol> lengthSymbols(const std::uint8_t* lengths, unsigned size, const std::uint8_t* base) {
    std::vector<LengthSymbol> out;
    for (unsigned i = 0; i < size;) {
        if (lengths[i] == 0) {
            unsigned run = runOf(lengths, size, i, 0);
            // 150 zeros go out as a run of 138 (extra 127) and one of 12 (extra 1).
            if (run >= 11) {
                run = run > 138 ? 138 : run;
                out.push_back({18, static_cast<std::uint8_t>(run - 11)});
                i += run;
                continue;
            }
            if (run >= 3) {
                run = run > 10 ? 10 : run;
                out.push_back({17, static_cast<std::uint8_t>(run - 3)});
                i += run;
                continue;
            }
        } else if (i > 0 && lengths[i] == lengths[i - 1]) {
            // A repeat refers to the length just before it, so five 7s after some other length
            // become one delta and a run of 4 with extra 1.
            unsigned run = runOf(lengths, size, i, lengths[i - 1]);
            if (run >= 3) {
                run = run > 6 ? 6 : run;
                out.push_back({16, static_cast<std::uint8_t>(run - 3)});
                i += run;
                continue;
            }
        }
        // Deltas wrap modulo 16, so length 3 over base 5 is sent as 14.
        out.push_back({static_cast<std::uint8_t>((lengths[i] - base[i]) & 15), 0});
        ++i;
    }
    return out;
}

struct Plan {
    std::vector<LengthSymbol> symbols;
    std::uint8_t codeLengths[kCodeLengthSymbols];
    std::uint64_t bits;
};

Plan plan(const TableHeader& header, const std::uint8_t* lengths, const std::uint8_t* base) {
    Plan p;
    p.symbols = lengthSymbols(lengths, header.size(), base);
    std::uint32_t freq[kCodeLengthSymbols] = {};
    for (auto s : p.symbols) ++freq[s.symbol];
    buildLengths(freq, kCodeLengthSymbols, kMaxCodeLength, p.codeLengths);
    // The fixed part is 2 + 19 * 4 = 78 bits for LZ and 80 for audio.
    p.bits = 2 + (header.audio ? 2 : 0) + 4 * kCodeLengthSymbols;
    for (unsigned s = 0; s < kCodeLengthSymbols; ++s)
        p.bits += static_cast<std::uint64_t>(freq[s]) * (p.codeLengths[s] + kExtraBits[s]);
    return p;
}

const std::uint8_t kZeros[kMaxTableSize] = {};

}  // namespace

std::uint64_t tableBits(const TableHeader& header, const std::uint8_t* lengths, const std::uint8_t* previous) {
    std::uint64_t fresh = plan(header, lengths, kZeros).bits;
    std::uint64_t kept = plan(header, lengths, previous).bits;
    return kept < fresh ? kept : fresh;
}

void writeTable(BitWriter& out, const TableHeader& header, const std::uint8_t* lengths, std::uint8_t* previous) {
    Plan fresh = plan(header, lengths, kZeros);
    Plan kept = plan(header, lengths, previous);
    // A tie goes to the fresh form.
    bool keep = kept.bits < fresh.bits;
    const Plan& p = keep ? kept : fresh;
    out.put(header.audio ? 1 : 0, 1);
    out.put(keep ? 1 : 0, 1);
    if (header.audio) out.put(header.channels - 1, 2);
    for (unsigned s = 0; s < kCodeLengthSymbols; ++s) out.put(p.codeLengths[s], 4);
    Code codes[kCodeLengthSymbols];
    buildCodes(p.codeLengths, kCodeLengthSymbols, codes);
    for (auto s : p.symbols) {
        out.put(codes[s.symbol].bits, codes[s.symbol].length);
        out.put(s.extra, kExtraBits[s.symbol]);
    }
    // Both plans have to be made before this, and lengths must not point into previous, which is
    // cleared before the copy.
    std::memset(previous, 0, kMaxTableSize);
    std::memcpy(previous, lengths, header.size());
}

}  // namespace rarwriter
