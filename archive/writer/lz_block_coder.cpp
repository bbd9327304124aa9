/*
 * Collects tokens into a pending block and writes it once joining the next tokens to it no longer
 * pays. add compares the cost of one shared table with that of two, flushPending picks between the
 * codes already held in the stream state and a fresh table, and sendTokens writes the tokens with
 * whichever codes the state then holds. The last block goes out only through finish, so it has to
 * follow the last add.
 */
#include "archive/writer/lz_block_coder.h"

#include <cstring>

#include "archive/writer/lz_symbols.h"
#include "archive/writer/table_coder.h"

namespace rarwriter {

using rarextract::kDistanceSymbols;
using rarextract::kLzTableSize;
using rarextract::kMainSymbols;
using rarextract::kRepeatSymbols;

namespace {

// A block is sent once it holds this many tokens, whatever the statistics say.
constexpr std::size_t kMaxPendingTokens = 1u << 21;

// Counts code bits only. The extra bits after the codes are the same under any table, so they
// cancel out when tables are compared. The lengths lie in the order main, distance, repeat.
std::uint64_t dataBits(const LzFrequencies& f, const std::uint8_t* lengths) {
    std::uint64_t a = codedBits(f.main, lengths, kMainSymbols);
    std::uint64_t b = codedBits(f.distance, lengths + kMainSymbols, kDistanceSymbols);
    std::uint64_t c = codedBits(f.repeat, lengths + kMainSymbols + kDistanceSymbols, kRepeatSymbols);
    // Tested before adding, because the marker plus another count would wrap and look cheap.
    if (a == ~0ull || b == ~0ull || c == ~0ull) return ~0ull;
    return a + b + c;
}

// Data plus table bits of a block sent with its own table after `previous`.
std::uint64_t ownTableBits(const LzFrequencies& f, const std::uint8_t* previous, std::uint8_t* lengths) {
    lzLengths(f, lengths);
    return dataBits(f, lengths) + tableBits(TableHeader{}, lengths, previous);
}

// The lengths are kept beside the codes so that flushPending can later price another block with
// them; the two must change together.
void setLzCodes(StreamState& s, const std::uint8_t* lengths) {
    std::memcpy(s.lzLengths, lengths, kLzTableSize);
    buildCodes(lengths, kMainSymbols, s.main);
    buildCodes(lengths + kMainSymbols, kDistanceSymbols, s.distance);
    buildCodes(lengths + kMainSymbols + kDistanceSymbols, kRepeatSymbols, s.repeat);
}

}  // namespace

// Has to pick the same slots as sendTokens, or a token could need a symbol without a code. A
// remembered match of length 10 at distance 0x3000 has bonus 2, so it counts slot 6 of the repeat
// code.
void LzFrequencies::count(const Token& t) {
    ++main[t.symbol];
    if (t.symbol >= kRemembered && t.symbol < kShortMatch)
        ++repeat[lengthSlot(t.length - 2 - rememberedBonus(t.distance))];
    else if (t.symbol >= kLongMatch)
        ++distance[distanceSlot(t.distance - 1)];
}

void LzFrequencies::add(const LzFrequencies& o) {
    for (unsigned i = 0; i < kMainSymbols; ++i) main[i] += o.main[i];
    for (unsigned i = 0; i < kDistanceSymbols; ++i) distance[i] += o.distance[i];
    for (unsigned i = 0; i < kRepeatSymbols; ++i) repeat[i] += o.repeat[i];
}

void lzLengths(const LzFrequencies& f, std::uint8_t* lengths) {
    std::uint32_t main[kMainSymbols];
    std::memcpy(main, f.main, sizeof main);
    // Counted once even though no token uses it, so that a later table can be announced with this
    // one's codes.
    ++main[kTableSwitch];
    buildLengths(main, kMainSymbols, kMaxCodeLength, lengths);
    buildLengths(f.distance, kDistanceSymbols, kMaxCodeLength, lengths + kMainSymbols);
    buildLengths(f.repeat, kRepeatSymbols, kMaxCodeLength, lengths + kMainSymbols + kDistanceSymbols);
}

void LzBlockCoder::add(const std::vector<Token>& tokens) {
    if (tokens.empty()) return;
    LzFrequencies f;
    for (const Token& t : tokens) f.count(t);
    if (!pending_.empty()) {
        LzFrequencies merged = pendingFreq_;
        merged.add(f);
        std::uint8_t a[kLzTableSize], b[kLzTableSize], m[kLzTableSize];
        std::uint64_t together = ownTableBits(merged, state_.previous, m);
        // The second table is priced against the first one's lengths, which would precede it in
        // the stream. The added 8 bits tip close cases towards one block.
        std::uint64_t apart = ownTableBits(pendingFreq_, state_.previous, a) + ownTableBits(f, a, b) + 8;
        if (together > apart || pending_.size() + tokens.size() > kMaxPendingTokens) flushPending();
    }
    pending_.insert(pending_.end(), tokens.begin(), tokens.end());
    pendingFreq_.add(f);
    // Covers the whole pending block, though its table may never be sent in this form.
    lzLengths(pendingFreq_, latest_);
}

void LzBlockCoder::flushPending() {
    if (pending_.empty()) return;
    std::uint8_t lengths[kLzTableSize];
    std::uint64_t fresh = ownTableBits(pendingFreq_, state_.previous, lengths);
    bool reuse = false;
    // Only LZ codes can be kept, and a fresh table must then pay for the switch as well. If the
    // held codes lack a needed symbol, dataBits returns the maximum and reuse loses; a tie keeps
    // the old codes.
    if (state_.haveTables && !state_.audioMode) {
        fresh += state_.switchCode().length;
        reuse = dataBits(pendingFreq_, state_.lzLengths) <= fresh;
    }
    if (!reuse) {
        // Written with the codes still in force, so it must come before setLzCodes replaces them.
        if (state_.haveTables) out_.put(state_.switchCode().bits, state_.switchCode().length);
        writeTable(out_, TableHeader{}, lengths, state_.previous);
        ++tablesSent_;
        setLzCodes(state_, lengths);
        state_.haveTables = true;
        state_.audioMode = false;
    }
    sendTokens(pending_);
    pending_.clear();
    pendingFreq_ = LzFrequencies{};
}

void LzBlockCoder::finish() { flushPending(); }

void LzBlockCoder::sendTokens(const std::vector<Token>& tokens) {
    using namespace rarextract;
    const StreamState& s = state_;
    for (const Token& t : tokens) {
        const Code& c = s.main[t.symbol];
        out_.put(c.bits, c.length);
        // Literals and the repeated last match are complete with their main code.
        if (t.symbol <= kRepeatLast) continue;
        if (t.symbol < kShortMatch) {
            std::uint32_t coded = t.length - 2 - rememberedBonus(t.distance);
            unsigned slot = lengthSlot(coded);
            out_.put(s.repeat[slot].bits, s.repeat[slot].length);
            out_.put(coded - kLengthBase[slot], kLengthBits[slot]);
        } else if (t.symbol < kTableSwitch) {
            unsigned slot = t.symbol - kShortMatch;
            out_.put(t.distance - 1 - kShortBase[slot], kShortBits[slot]);
        } else {
            // The order is length bits, distance code, distance bits. Length 20 at distance 5000
            // codes length 17 in slot 12 (symbol 282) and distance value 4999 in slot 24, which
            // spans 4096 to 6143.
            unsigned slot = t.symbol - kLongMatch;
            out_.put(t.length - 3 - longBonus(t.distance) - kLengthBase[slot], kLengthBits[slot]);
            unsigned ds = distanceSlot(t.distance - 1);
            out_.put(s.distance[ds].bits, s.distance[ds].length);
            out_.put(t.distance - 1 - kDistanceBase[ds], kDistanceBits[ds]);
        }
    }
}

}  // namespace rarwriter
