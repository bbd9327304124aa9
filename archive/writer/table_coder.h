// Sending a table: the header bits (multimedia flag, keep-previous flag, channel count),
// the nineteen 4-bit lengths of the code-length code, then the code lengths as deltas from
// the previous table, runs of the same length and runs of zeros.
#pragma once
#include <cstdint>

#include "archive/unpack20.h"
#include "archive/writer/bit_writer.h"

namespace rarwriter {

struct TableHeader {
    bool audio = false;
    unsigned channels = 1;  // audio tables: 1 to 4
    unsigned size() const { return audio ? rarextract::kAudioSymbols * channels : rarextract::kLzTableSize; }
};

// The bits the table takes, sent the cheaper way (as deltas or from zero).
std::uint64_t tableBits(const TableHeader& header, const std::uint8_t* lengths, const std::uint8_t* previous);

// Sends the table and makes `previous` (kMaxTableSize entries) what the decompressor holds
// after reading it: the new lengths, zero beyond the table's size.
void writeTable(BitWriter& out, const TableHeader& header, const std::uint8_t* lengths, std::uint8_t* previous);

}  // namespace rarwriter
