#include "archive/writer/lz_optimal.h"

#include <algorithm>

#include "archive/writer/lz_block_coder.h"
#include "archive/writer/lz_symbols.h"

namespace rarwriter {

using rarextract::kShortBits;

namespace {

constexpr std::uint32_t kUnreached = ~0u;
// From a position with a match at least this long, the path goes on only at the match's end
// (by that match or a cheaper step of the same length): long runs would otherwise try every
// length of every candidate at every position.
constexpr std::uint32_t kTakeAtOnce = 160;

// Costs from the code lengths the path's own symbols would get.
SymbolCosts fittedCosts(const std::vector<Token>& path, const StreamState& state, const SymbolCosts& costs) {
    LzFrequencies f;
    StreamState scratch = state;
    std::vector<Token> coded;
    for (const Token& t : path) emitToken(t, scratch, coded);
    for (const Token& t : coded) f.count(t);
    std::uint8_t lengths[rarextract::kLzTableSize];
    lzLengths(f, lengths);
    SymbolCosts fitted = costs;
    fitted.fromLengths(lengths, 15);
    return fitted;
}

std::uint64_t pathBits(const std::vector<Token>& path, const SymbolCosts& c) {
    std::uint64_t bits = 0;
    for (const Token& t : path) {
        if (t.symbol <= kRepeatLast) bits += c.main[t.symbol];
        else if (t.symbol < kShortMatch) bits += rememberedCost(c, t.symbol - kRemembered + 1, t.length, t.distance);
        else if (t.symbol < kTableSwitch) bits += c.main[t.symbol] + kShortBits[t.symbol - kShortMatch];
        else bits += longMatchCost(c, t.length, t.distance);
    }
    return bits;
}

}  // namespace

void OptimalParser::findMatches(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t end) {
    std::uint32_t n = to - from;
    matches_.resize(static_cast<std::size_t>(n) * MatchFinder::kMaxMatches);
    counts_.assign(n, 0);
    shorts_.assign(n, 0);
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t pos = from + i, left = to - pos;
        if (end - pos >= 2) {
            std::uint32_t d = finder_.pairDistance(data, pos);
            if (d && d <= kMaxShortDistance && d <= pos) shorts_[i] = static_cast<std::uint16_t>(d);
        }
        if (end - pos < finder_.hashedBytes()) {
            ++i;
            continue;
        }
        Match (&found)[MatchFinder::kMaxMatches] =
            *reinterpret_cast<Match(*)[MatchFinder::kMaxMatches]>(&matches_[std::size_t{i} * MatchFinder::kMaxMatches]);
        unsigned count = left >= 3 ? finder_.find(data, pos, std::min<std::uint32_t>(left, kMaxCodedLength + 3), found)
                                   : (finder_.insert(data, pos), 0u);
        counts_[i] = static_cast<std::uint8_t>(count);
        std::uint32_t longest = count ? found[count - 1].length : 0;
        if (longest < kTakeAtOnce) {
            ++i;
            continue;
        }
        // The positions inside it are entered, not searched (nor parsed: see cheapestPath).
        for (std::uint32_t k = 1; k < longest; ++k)
            if (pos + k + finder_.hashedBytes() <= end) finder_.insert(data, pos + k);
        i += longest;
    }
}

void OptimalParser::cheapestPath(const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                                 const History& start, const SymbolCosts& c) {
    std::uint32_t n = to - from;
    nodes_.assign(n + 1, Node{kUnreached, {0, 0, 0}});
    histories_.resize(n + 1);
    nodes_[0].cost = 0;
    histories_[0] = start;
    std::uint32_t skipTo = 0;  // the end of a match taken at once
    for (std::uint32_t i = 0; i < n; ++i) {
        const Node& node = nodes_[i];
        if (node.cost == kUnreached || i < skipTo) continue;
        History& h = histories_[i];
        if (i > 0) {
            // The history this position's cheapest path leaves.
            const Token& t = node.token;
            h = histories_[i - t.length];
            if (t.symbol == kRepeatLast) {
                h.ring[h.ringCounter++ & 3] = h.lastDistance;
            } else if (t.symbol > kRepeatLast) {
                h.ring[h.ringCounter++ & 3] = t.distance;
                h.lastDistance = t.distance;
                h.lastLength = t.length;
            }
        }
        std::uint32_t pos = from + i, left = to - pos, base = node.cost;
        auto reach = [&](unsigned symbol, std::uint32_t length, std::uint32_t distance, int bits) {
            Node& next = nodes_[i + length];
            std::uint32_t cost = base + static_cast<std::uint32_t>(bits);
            if (cost <= next.cost) next = {cost, {static_cast<std::uint16_t>(symbol), static_cast<std::uint16_t>(length), distance}};
        };
        reach(data[pos], 1, 0, c.main[data[pos]]);
        if (h.lastLength && h.lastDistance <= pos && h.lastLength <= left &&
            matchLength(data + pos, data + pos - h.lastDistance, h.lastLength) == h.lastLength)
            reach(kRepeatLast, h.lastLength, h.lastDistance, c.main[kRepeatLast]);
        for (unsigned k = 1; k <= 4; ++k) {
            std::uint32_t d = h.ring[(h.ringCounter - k) & 3];
            if (d == 0 || d > pos) continue;
            unsigned bonus = rememberedBonus(d);
            std::uint32_t longest = matchLength(data + pos, data + pos - d, std::min(left, kMaxCodedLength + 2 + bonus));
            for (std::uint32_t length = 2 + bonus; length <= longest; ++length)
                reach(kRemembered + k - 1, length, d, rememberedCost(c, k, length, d));
        }
        if (std::uint32_t d = shorts_[i]; d && left >= 2) {
            unsigned slot = shortSlot(d - 1);
            reach(kShortMatch + slot, 2, d, c.main[kShortMatch + slot] + kShortBits[slot]);
        }
        const Match* found = &matches_[std::size_t{i} * MatchFinder::kMaxMatches];
        std::uint32_t shorter = 2;
        for (unsigned m = 0; m < counts_[i]; ++m) {
            std::uint32_t d = found[m].distance;
            for (std::uint32_t length = std::max(shorter + 1, 3 + longBonus(d)); length <= found[m].length; ++length)
                reach(kLongMatch, length, d, longMatchCost(c, length, d));
            shorter = std::max(shorter, found[m].length);
        }
        if (shorter >= kTakeAtOnce) skipTo = i + shorter;
    }
}

void OptimalParser::tracePath(std::vector<Token>& path) const {
    path.clear();
    for (std::size_t i = nodes_.size() - 1; i > 0; i -= nodes_[i].token.length) path.push_back(nodes_[i].token);
    std::reverse(path.begin(), path.end());
}

std::uint32_t OptimalParser::parse(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t end,
                                   StreamState& s, const SymbolCosts& costs, std::vector<Token>& out) {
    if (to <= from) return from;
    findMatches(data, from, to, end);
    History history;
    std::copy(std::begin(s.ring), std::end(s.ring), history.ring);
    history.ringCounter = s.ringCounter;
    history.lastDistance = s.lastDistance;
    history.lastLength = s.lastLength;

    // Two first paths: by the best single steps, and the cheapest by the codes in use. Each
    // is followed by cheapest paths by codes fitted to the path before, while that pays;
    // the path that is cheapest by its own fitted codes is kept. (Neither start wins on all
    // data: from the codes in use, some records of slowly changing fields end in paths of
    // many literals, cheap by the costs they were found with and dear once the codes fit
    // them; from the single steps, other records end in paths of too many long matches.)
    std::vector<Token> greedy, first, next;
    StreamState scratch = s;
    LzParser(finder_, effort_).parseFound(data, from, to, scratch, costs, [&](std::uint32_t pos) {
        Candidates c;
        std::uint32_t i = pos - from;
        c.count = counts_[i];
        std::copy_n(&matches_[std::size_t{i} * MatchFinder::kMaxMatches], c.count, c.matches);
        c.shortDistance = shorts_[i];
        return c;
    }, greedy);
    cheapestPath(data, from, to, history, costs);
    tracePath(first);
    std::uint64_t best = ~0ull;
    for (std::vector<Token>* start : {&greedy, &first}) {
        std::vector<Token> current = std::move(*start);
        SymbolCosts fitted = fittedCosts(current, s, costs);
        std::uint64_t bits = pathBits(current, fitted);
        for (int pass = 0; pass < 2; ++pass) {
            cheapestPath(data, from, to, history, fitted);
            tracePath(next);
            SymbolCosts nextFitted = fittedCosts(next, s, costs);
            std::uint64_t nextBits = pathBits(next, nextFitted);
            if (nextBits >= bits) break;
            bits = nextBits;
            fitted = nextFitted;
            current.swap(next);
        }
        if (bits < best) {
            best = bits;
            chosen_.swap(current);
        }
    }
    for (const Token& t : chosen_) emitToken(t, s, out);
    return to;
}

}  // namespace rarwriter
