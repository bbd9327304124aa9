/*
 * Turns symbols, matches and tables into packed bytes. A table call writes its code lengths and
 * keeps the codes built from them; the symbol calls look their codes up in that state, and put
 * throws for a symbol without one, so a table must come first. Output passes through bits, which
 * fills bytes from the highest bit down, and finish pads the last byte.
 */
#include "tests/archive/rar_stream.h"

#include <stdexcept>

namespace rartest {
namespace {

constexpr unsigned kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                      24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr unsigned kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                      2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr unsigned kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr unsigned kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

unsigned distanceBits(unsigned slot) { return slot < 4 ? 0 : slot < 34 ? slot / 2 - 1 : 16; }

// A slot starts where the ranges of the slots below it end: slots 0 to 3 cover one value each,
// slot 4 starts at 4 with one extra bit, so slot 5 starts at 6 and slot 6 at 8.
std::uint32_t distanceBase(unsigned slot) {
    std::uint32_t base = 0;
    for (unsigned i = 0; i < slot; ++i) base += 1u << distanceBits(i);
    return base;
}

unsigned lengthSlot(unsigned value) {
    for (unsigned i = 28; i-- > 0;)
        if (value >= kLengthBase[i] && value < kLengthBase[i] + (1u << kLengthBits[i])) return i;
    throw std::invalid_argument("length out of range");
}

}  // namespace

std::vector<Code> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
    unsigned count[16] = {};
    for (auto l : lengths) ++count[l & 15];
    // Symbols of length 0 have no code; counted, they would push the first code of length 1 away
    // from 0.
    count[0] = 0;
    std::uint32_t next[16] = {};
    // Lengths 2, 1, 3, 3 give the first codes 0, 10 and 110 in binary for lengths 1, 2 and 3.
    for (unsigned k = 1; k < 16; ++k) next[k] = (next[k - 1] + count[k - 1]) << 1;
    std::vector<Code> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        unsigned l = lengths[s] & 15;
        if (l) codes[s] = Code{next[l]++, l};
    }
    return codes;
}

std::vector<std::uint8_t> uniformLzLengths() {
    std::vector<std::uint8_t> l(374, 9);
    for (unsigned i = 298; i < 346; ++i) l[i] = 6;
    for (unsigned i = 346; i < 374; ++i) l[i] = 5;
    return l;
}

void PackedStream::bits(std::uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
        acc_ = (acc_ << 1) | ((value >> i) & 1);
        if (++used_ == 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ = 0;
            used_ = 0;
        }
    }
}

void PackedStream::put(const std::vector<Code>& codes, unsigned symbol) {
    if (symbol >= codes.size() || codes[symbol].length == 0)
        throw std::invalid_argument("symbol has no code");
    bits(codes[symbol].bits, codes[symbol].length);
}

void PackedStream::rawTable(bool audio, bool keep, unsigned channels,
                            const std::vector<std::pair<unsigned, unsigned>>& symbols) {
    bits(audio ? 1 : 0, 1);
    bits(keep ? 1 : 0, 1);
    if (audio) bits(channels - 1, 2);
    // Nineteen equal lengths of 5 make the code of each symbol its own number in five bits.
    for (int i = 0; i < 19; ++i) bits(5, 4);
    std::vector<Code> lengthCodes = canonicalCodes(std::vector<std::uint8_t>(19, 5));
    for (auto [symbol, extra] : symbols) {
        put(lengthCodes, symbol);
        if (symbol == 16) bits(extra, 2);
        if (symbol == 17) bits(extra, 3);
        if (symbol == 18) bits(extra, 7);
    }
}

void PackedStream::sendLengths(const std::vector<std::uint8_t>& lengths, bool audio, bool keep,
                               unsigned channels) {
    if (!keep) previous_.assign(1028, 0);
    std::vector<std::pair<unsigned, unsigned>> symbols;
    // Differences are taken modulo 16: going from 9 to 6 sends 13, and 9 + 13 is 6 again modulo
    // 16. They stay below 16, so the symbols with extra bits do not occur here.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        symbols.push_back({(lengths[i] - previous_[i]) & 15u, 0});
    rawTable(audio, keep, channels, symbols);
    previous_.assign(1028, 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) previous_[i] = lengths[i];
}

void PackedStream::lzTable(const std::vector<std::uint8_t>& lengths, bool keep) {
    sendLengths(lengths, false, keep, 1);
    useLzLengths(lengths);
}

void PackedStream::useLzLengths(const std::vector<std::uint8_t>& lengths) {
    main_ = canonicalCodes({lengths.begin(), lengths.begin() + 298});
    distance_ = canonicalCodes({lengths.begin() + 298, lengths.begin() + 346});
    repeat_ = canonicalCodes({lengths.begin() + 346, lengths.begin() + 374});
}

void PackedStream::audioTable(unsigned channels, bool keep) {
    std::vector<std::uint8_t> lengths(257 * channels, 9);
    sendLengths(lengths, true, keep, channels);
    for (unsigned c = 0; c < channels; ++c) audio_[c] = canonicalCodes(std::vector<std::uint8_t>(257, 9));
}

void PackedStream::mainSymbol(unsigned symbol) { put(main_, symbol); }

// Length 20 at distance 100 becomes symbol 282 with 3 in two bits, then distance slot 13 (base 96)
// with 3 in five bits. The distance must be at least 1, since distance - 1 is unsigned.
void PackedStream::longMatch(unsigned length, std::uint32_t distance) {
    unsigned i = lengthSlot(length - 3);
    mainSymbol(270 + i);
    bits(length - 3 - kLengthBase[i], kLengthBits[i]);
    unsigned j = 47;
    while (distanceBase(j) > distance - 1) --j;
    put(distance_, j);
    bits(distance - 1 - distanceBase(j), distanceBits(j));
}

// Covers distances 1 to 256; beyond that, bits would drop the high part without an error. Distance
// 100 takes slot 5: symbol 266, then 35 in six bits.
void PackedStream::shortMatch(std::uint32_t distance) {
    unsigned i = 7;
    while (kShortBase[i] > distance - 1) --i;
    mainSymbol(261 + i);
    bits(distance - 1 - kShortBase[i], kShortBits[i]);
}

void PackedStream::remembered(unsigned which, unsigned length) {
    mainSymbol(256 + which);
    unsigned k = lengthSlot(length - 2);
    put(repeat_, k);
    bits(length - 2 - kLengthBase[k], kLengthBits[k]);
}

void PackedStream::audioDelta(unsigned channel, unsigned delta) { put(audio_[channel], delta); }

Bytes PackedStream::finish() {
    // Zero bits complete the last byte. The codes and previous_ survive, so a later stream can
    // build on the same table.
    if (used_) bits(0, 8 - used_);
    Bytes result = out_;
    out_.clear();
    return result;
}

}  // namespace rartest
