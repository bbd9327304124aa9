// Turns bytes into literals and matches: at each position the choice that saves the most
// bits against literals among the last match again, a match at one of the four remembered
// distances, a short match and the matches the hash chains find, by the bit costs of the
// codes in use. (Deferring a match by one position, as lazy matchers do, made these
// streams larger in every trial: the remembered distances favour taking matches at once.)
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/unpack20.h"
#include "archive/writer/match_finder.h"
#include "archive/writer/stream_state.h"

namespace rarwriter {

// One main symbol with what follows it; `length` and `distance` are the match's real ones.
struct Token {
    std::uint16_t symbol;
    std::uint16_t length;
    std::uint32_t distance;
};

// Bit costs of every symbol of the three LZ codes, from the last table's lengths.
struct SymbolCosts {
    std::uint8_t main[rarextract::kMainSymbols];
    std::uint8_t distance[rarextract::kDistanceSymbols];
    std::uint8_t repeat[rarextract::kRepeatSymbols];
    unsigned averageLiteral;  // in 1/16 bits
    // Lengths as costs; symbols without a code cost `missing` bits.
    void fromLengths(const std::uint8_t* lzLengths, unsigned missing);
    void averageLiterals(const std::uint32_t* literalFreq);
};

// Bits of a long match of `length` at `distance` (length at least 3 plus the distance's bonus).
int longMatchCost(const SymbolCosts& c, std::uint32_t length, std::uint32_t distance);
// Bits of a match of `length` at remembered distance `which` (1 to 4) that is `distance`.
int rememberedCost(const SymbolCosts& c, unsigned which, std::uint32_t length, std::uint32_t distance);

// Appends `t` (a long match with its slot symbol) and updates the remembered distances.
void emitToken(const Token& t, StreamState& state, std::vector<Token>& out);

// What the match finder offers at one position.
struct Candidates {
    Match matches[MatchFinder::kMaxMatches];
    unsigned count = 0;
    std::uint32_t shortDistance = 0;  // 0: no short match
};
using CandidatesAt = std::function<Candidates(std::uint32_t pos)>;

struct ParseEffort {
    unsigned chainDepth;
    unsigned niceLength;
    std::uint32_t reach;  // how far back matches are searched
    // After this many literals in a row (0: never), the search skips ahead, one position
    // more for every kSparseStep further literals, up to kMaxSkip: bytes that do not repeat
    // (packed images, noise) cost little time, and the first match ends the skipping.
    std::uint32_t sparseAfter = 0;
    unsigned goodLength = 16;  // see MatchFinder::setEffort
    unsigned hashedBytes = 3;
    unsigned threeByteDepth = 0;
};
constexpr std::uint32_t kSparseStep = 32, kMaxSkip = 8;

class LzParser {
public:
    LzParser(MatchFinder& finder, const ParseEffort& effort) : finder_(finder), effort_(effort) {}

    // Parses data[from, to) (matches may end at `end`, the member's end), appending tokens
    // and updating the remembered distances in `state`. Returns where parsing stopped (at
    // or after `to`).
    std::uint32_t parse(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t end,
                        StreamState& state, const SymbolCosts& costs, std::vector<Token>& out);

    // Parses data[from, to) exactly, by the same choices, from candidates found before (the
    // finder is not used).
    void parseFound(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, StreamState& state,
                    const SymbolCosts& costs, const CandidatesAt& at, std::vector<Token>& out);

private:
    struct Choice {
        Token token;
        int gain;  // bits saved against literals
    };
    Choice choose(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end, const StreamState& state,
                  const SymbolCosts& costs, const Candidates& found);
    // Adds `pos` to the finder and returns what it offers there.
    Candidates candidatesAt(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end);
    void prepareLiterals(const std::uint8_t* data, std::uint32_t from, std::uint32_t last, const SymbolCosts& costs);
    // Bits of the bytes [pos, pos + length) sent as literals.
    std::uint32_t literalBits(std::uint32_t pos, std::uint32_t length) const {
        return literalPrefix_[pos + length - prefixStart_] - literalPrefix_[pos - prefixStart_];
    }

    MatchFinder& finder_;
    ParseEffort effort_;
    std::vector<std::uint32_t> literalPrefix_;  // literal bits before each position
    std::uint32_t prefixStart_ = 0;
};

}  // namespace rarwriter
