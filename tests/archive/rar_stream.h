// Test support: builds packed data of the version 2.0 compression symbol by symbol, so
// that tests can state exactly which matches and tables a stream holds. Tables are sent as
// deltas from the previous table with a code-length code of nineteen 5-bit codes.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/archive/rar_writer.h"

namespace rartest {

struct Code {
    std::uint32_t bits = 0;
    unsigned length = 0;
};

// Canonical codes for `lengths`: shorter codes first, equal lengths in symbol order.
std::vector<Code> canonicalCodes(const std::vector<std::uint8_t>& lengths);

// Every main symbol 9 bits, distances 6, repeat lengths 5.
std::vector<std::uint8_t> uniformLzLengths();

class PackedStream {
public:
    void bits(std::uint32_t value, unsigned count);

    void lzTable(const std::vector<std::uint8_t>& lengths, bool keepPrevious = false);
    void lzTable() { lzTable(uniformLzLengths()); }
    // Takes these LZ lengths as the current codes without sending them (after rawTable).
    void useLzLengths(const std::vector<std::uint8_t>& lengths);
    void audioTable(unsigned channels, bool keepPrevious = false);
    // A table given by its code-length symbols: (symbol, extra bits value) pairs.
    void rawTable(bool audio, bool keepPrevious, unsigned channels,
                  const std::vector<std::pair<unsigned, unsigned>>& codeLengthSymbols);

    void literal(std::uint8_t byte) { mainSymbol(byte); }
    void mainSymbol(unsigned symbol);
    // A long match whose coded length (before the distance bonuses) is `length`.
    void longMatch(unsigned length, std::uint32_t distance);
    void shortMatch(std::uint32_t distance);
    void repeatLast() { mainSymbol(256); }
    // A match at remembered distance `which` (1 = newest) with coded length `length`.
    void remembered(unsigned which, unsigned length);
    void audioDelta(unsigned channel, unsigned delta);
    void audioSwitch(unsigned channel) { audioDelta(channel, 256); }

    Bytes finish();

private:
    void sendLengths(const std::vector<std::uint8_t>& lengths, bool audio, bool keep,
                     unsigned channels);
    void put(const std::vector<Code>& codes, unsigned symbol);

    Bytes out_;
    std::uint32_t acc_ = 0;
    unsigned used_ = 0;
    std::vector<std::uint8_t> previous_ = std::vector<std::uint8_t>(1028, 0);
    std::vector<Code> main_, distance_, repeat_;
    std::vector<Code> audio_[4];
};

}  // namespace rartest
