/*
 * Chooses, position by position, the token that saves the most bits against plain literals, priced
 * by the code lengths in use. Both parse loops call prepareLiterals first, then hand candidates to
 * choose and its result to emitToken. Emitting also moves the stream state, from which the next
 * choice takes the remembered distances, so tokens must be emitted in input order. One loop
 * searches the match finder as it goes; the other takes candidates found beforehand.
 */
#include "archive/writer/lz_parser.h"

#include <algorithm>

#include "archive/writer/lz_symbols.h"

namespace rarwriter {

using rarextract::kDistanceBits;
using rarextract::kLengthBits;
using rarextract::kShortBits;

void SymbolCosts::fromLengths(const std::uint8_t* lz, unsigned missing) {
    auto set = [missing](std::uint8_t* cost, const std::uint8_t* lengths, unsigned n) {
        // A length of 0 means no code; without the substitute such a symbol would look free and be
        // preferred.
        for (unsigned i = 0; i < n; ++i) cost[i] = lengths[i] ? lengths[i] : missing;
    };
    set(main, lz, rarextract::kMainSymbols);
    set(distance, lz + rarextract::kMainSymbols, rarextract::kDistanceSymbols);
    set(repeat, lz + rarextract::kMainSymbols + rarextract::kDistanceSymbols, rarextract::kRepeatSymbols);
}

void SymbolCosts::averageLiterals(const std::uint32_t* freq) {
    std::uint64_t bits = 0, count = 0;
    for (unsigned i = 0; i < 256; ++i) {
        bits += static_cast<std::uint64_t>(freq[i]) * main[i];
        count += freq[i];
    }
    // Kept in sixteenths of a bit: 3 literals of 4 bits and 1 of 8 make 20 bits, and 20 * 16 / 4 =
    // 80, or 5 bits each. With no literals counted it assumes 8 bits.
    averageLiteral = count ? static_cast<unsigned>(bits * 16 / count) : 8 * 16;
}

int longMatchCost(const SymbolCosts& c, std::uint32_t length, std::uint32_t distance) {
    // The length must be at least 3 plus the bonus and the distance at least 1, or these unsigned
    // subtractions wrap.
    unsigned ls = lengthSlot(length - 3 - longBonus(distance));
    unsigned ds = distanceSlot(distance - 1);
    return c.main[kLongMatch + ls] + kLengthBits[ls] + c.distance[ds] + kDistanceBits[ds];
}

int rememberedCost(const SymbolCosts& c, unsigned which, std::uint32_t length, std::uint32_t distance) {
    unsigned slot = lengthSlot(length - 2 - rememberedBonus(distance));
    return c.main[kRemembered + which - 1] + c.repeat[slot] + kLengthBits[slot];
}

LzParser::Choice LzParser::choose(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end,
                                  const StreamState& s, const SymbolCosts& c, const Candidates& found) {
    std::uint32_t left = end - pos;
    // The literal is the baseline with gain 0. A candidate must beat the best so far strictly, so
    // on a tie the one considered earlier stays. Three literals of 8, 7 and 9 bits against a match
    // of 15 bits give a gain of 9.
    Choice best{{data[pos], 1, 0}, 0};
    auto consider = [&](unsigned symbol, std::uint32_t length, std::uint32_t distance, int bits) {
        int gain = static_cast<int>(literalBits(pos, length)) - bits;
        if (gain > best.gain) best = {{static_cast<std::uint16_t>(symbol), static_cast<std::uint16_t>(length), distance}, gain};
    };
    // This token carries no length of its own, so the whole last length must match again; a
    // shorter match is no use. A last length of 0 means there is no match to repeat.
    if (s.lastLength && s.lastDistance <= pos && s.lastLength <= left &&
        matchLength(data + pos, data + pos - s.lastDistance, s.lastLength) == s.lastLength)
        consider(kRepeatLast, s.lastLength, s.lastDistance, c.main[kRepeatLast]);
    for (unsigned k = 1; k <= 4; ++k) {
        std::uint32_t d = s.rememberedDistance(k);
        if (d == 0 || d > pos) continue;
        unsigned bonus = rememberedBonus(d);
        std::uint32_t n = matchLength(data + pos, data + pos - d, std::min(left, kMaxCodedLength + 2 + bonus));
        // Shorter matches cannot be coded at this distance, and the cost would wrap.
        if (n < 2 + bonus) continue;
        consider(kRemembered + k - 1, n, d, rememberedCost(c, k, n, d));
    }
    std::uint32_t shortDistance = found.shortDistance;
    if (shortDistance && shortDistance <= kMaxShortDistance && shortDistance <= pos && left >= 2) {
        unsigned slot = shortSlot(shortDistance - 1);
        consider(kShortMatch + slot, 2, shortDistance, c.main[kShortMatch + slot] + kShortBits[slot]);
    }
    for (unsigned i = 0; i < found.count; ++i) {
        const Match& m = found.matches[i];
        if (m.length >= 3 + longBonus(m.distance))
            consider(kLongMatch, m.length, m.distance, longMatchCost(c, m.length, m.distance));
    }
    return best;
}

void emitToken(const Token& t, StreamState& s, std::vector<Token>& out) {
    Token token = t;
    // Up to here a long match carries only the base symbol; the length slot is added for the copy
    // sent out.
    if (token.symbol == kLongMatch) token.symbol = static_cast<std::uint16_t>(kLongMatch + lengthSlot(t.length - 3 - longBonus(t.distance)));
    out.push_back(token);
    if (token.symbol < 256) return;
    if (token.symbol == kRepeatLast) {
        // Repeating the last match enters its distance in the ring once more, while the last
        // distance and length stay as they are.
        s.ring[s.ringCounter++ & 3] = s.lastDistance;
        return;
    }
    s.remember(token.distance, token.length);
}

void LzParser::prepareLiterals(const std::uint8_t* data, std::uint32_t from, std::uint32_t last, const SymbolCosts& c) {
    prefixStart_ = from;
    // Running sums: entry k holds the bits of the first k literals, so any stretch costs one
    // subtraction. The extra entry covers a match that ends at the last byte.
    literalPrefix_.resize(last - from + 1);
    literalPrefix_[0] = 0;
    for (std::uint32_t p = from; p < last; ++p) literalPrefix_[p - from + 1] = literalPrefix_[p - from] + c.main[data[p]];
}

Candidates LzParser::candidatesAt(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end) {
    std::uint32_t left = end - pos;
    Candidates found;
    found.shortDistance = left >= 2 ? finder_.pairDistance(data, pos) : 0;
    // Too close to the end there are not enough bytes to hash, so the search is left out.
    found.count = left >= finder_.hashedBytes() ? finder_.find(data, pos, std::min<std::uint32_t>(left, kMaxCodedLength + 3), found.matches) : 0;
    return found;
}

std::uint32_t LzParser::parse(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t end,
                              StreamState& s, const SymbolCosts& c, std::vector<Token>& out) {
    // Matches reach at most 260 bytes past `to`.
    prepareLiterals(data, from, std::min<std::uint32_t>(end, to + 300), c);
    std::uint32_t pos = from, literals = 0, nextSearch = from;
    while (pos < to) {
        // Positions passed over after a long run of literals go out as literals, neither searched
        // nor entered in the finder.
        if (pos < nextSearch) {
            emitToken({data[pos], 1, 0}, s, out);
            ++pos;
            continue;
        }
        Choice current = choose(data, pos, end, s, c, candidatesAt(data, pos, end));
        emitToken(current.token, s, out);
        std::uint32_t stop = pos + current.token.length;
        // The bytes inside the token are entered so that later matches can start there, as long as
        // enough bytes remain to hash.
        for (std::uint32_t p = pos + 1; p < stop; ++p)
            if (p + finder_.hashedBytes() <= end) finder_.insert(data, p);
        // Counts only searched positions that ended in a literal; any match starts the count
        // again.
        literals = current.token.symbol < 256 ? literals + 1 : 0;
        std::uint32_t sparse = effort_.sparseAfter;
        // The gap between searches grows by one position for each kSparseStep literals beyond the
        // threshold, up to kMaxSkip - 1. A threshold of 0 turns skipping off.
        nextSearch = sparse && literals > sparse ? stop + std::min(kMaxSkip - 1, (literals - sparse) / kSparseStep) : stop;
        if (nextSearch > to) nextSearch = to;
        pos = stop;
    }
    // Can lie past `to` when the last match crosses it; the next stretch has to start here.
    return pos;
}

void LzParser::parseFound(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, StreamState& s,
                          const SymbolCosts& c, const CandidatesAt& at, std::vector<Token>& out) {
    prepareLiterals(data, from, to, c);
    for (std::uint32_t pos = from; pos < to;) {
        // With `to` passed as the end, no match crosses it and the loop stops exactly there.
        Choice current = choose(data, pos, to, s, c, at(pos));
        emitToken(current.token, s, out);
        pos += current.token.length;
    }
}

}  // namespace rarwriter
