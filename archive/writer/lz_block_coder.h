// Groups the parsed tokens into blocks that share one table and sends them: a block grows
// while one table for all of it costs less than a table switch, and a solid member keeps
// the codes it inherits while they stay cheaper than a new table.
#pragma once
#include <cstdint>
#include <vector>

#include "archive/writer/bit_writer.h"
#include "archive/writer/lz_parser.h"
#include "archive/writer/stream_state.h"

namespace rarwriter {

struct LzFrequencies {
    std::uint32_t main[rarextract::kMainSymbols] = {};
    std::uint32_t distance[rarextract::kDistanceSymbols] = {};
    std::uint32_t repeat[rarextract::kRepeatSymbols] = {};

    void count(const Token& t);
    void add(const LzFrequencies& other);
};

class LzBlockCoder {
public:
    LzBlockCoder(BitWriter& out, StreamState& state) : out_(out), state_(state) {}

    // Takes the tokens of the next stretch of input.
    void add(const std::vector<Token>& tokens);
    // Sends what is pending.
    void finish();
    // The lengths of the latest table built, for the parser's costs.
    const std::uint8_t* latestLengths() const { return latest_; }
    unsigned tablesSent() const { return tablesSent_; }

private:
    void flushPending();
    void sendTokens(const std::vector<Token>& tokens);

    BitWriter& out_;
    StreamState& state_;
    std::vector<Token> pending_;
    LzFrequencies pendingFreq_;
    std::uint8_t latest_[rarextract::kLzTableSize] = {};
    unsigned tablesSent_ = 0;
};

// Lengths of the three LZ codes for these frequencies; the table switch always gets a code.
void lzLengths(const LzFrequencies& f, std::uint8_t* lengths);

}  // namespace rarwriter
