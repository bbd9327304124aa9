// Near-optimal parsing for the highest effort: the cheapest path through a stretch of bytes
// by the bit costs of the codes in use. Every position's candidates (a literal, the last
// match again, every length at each of the four remembered distances, a short match, and
// every length of the matches the hash chains find) extend the cheapest paths found so far;
// the remembered distances along each path are those the decompressor will hold there.
// Costs are refitted to the paths found, so that they fit the bytes at hand (see parse).
#pragma once
#include <cstdint>
#include <vector>

#include "archive/writer/lz_parser.h"

namespace rarwriter {

class OptimalParser {
public:
    OptimalParser(MatchFinder& finder, const ParseEffort& effort) : finder_(finder), effort_(effort) {}

    // As LzParser::parse; no match reaches past `to`, so parsing stops exactly there.
    std::uint32_t parse(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t end,
                        StreamState& state, const SymbolCosts& costs, std::vector<Token>& out);

private:
    // The remembered distances and the last match, as a path leaves them.
    struct History {
        std::uint32_t ring[4];
        std::uint32_t ringCounter, lastDistance, lastLength;
    };
    struct Node {
        std::uint32_t cost;
        Token token;  // the step that reached this position on its cheapest path
    };

    void findMatches(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t end);
    void cheapestPath(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, const History& start,
                      const SymbolCosts& costs);
    void tracePath(std::vector<Token>& path) const;

    MatchFinder& finder_;
    ParseEffort effort_;
    std::vector<Match> matches_;          // kMaxMatches per position
    std::vector<std::uint8_t> counts_;    // matches found at each position
    std::vector<std::uint16_t> shorts_;   // the short match's distance at each position, 0: none
    std::vector<Node> nodes_;             // one per position of the stretch and its end
    std::vector<History> histories_;
    std::vector<Token> chosen_;
};

}  // namespace rarwriter
