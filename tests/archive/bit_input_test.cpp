#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "archive/bit_input.h"

using namespace rarextract;

namespace {

// A packed stream read from memory through the usual packed-data reader.
class MemoryStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
        packed_.file = file_;
        packed_.remaining = static_cast<std::uint32_t>(bytes_.size());
        buffer_.source = &packed_;
        input.reset(buffer_);
    }
    ~MemoryStream() { std::fclose(file_); }
    BitInput input;

private:
    PackedInput packed_;
    std::vector<std::uint8_t> bytes_;
    std::FILE* file_;
    InputBuffer buffer_;
};

std::uint32_t bitsAt(const std::vector<std::uint8_t>& bytes, std::size_t bit, unsigned n) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit) {
        unsigned b = bit / 8 < bytes.size() ? (bytes[bit / 8] >> (7 - bit % 8)) & 1 : 0;
        v = (v << 1) | b;
    }
    return v;
}

}  // namespace

// Reads of random widths, with fills at random moments (also several in a row), across
// block refills and past the end: always the stream's bits, then zeros.
TEST(BitInput, DeliversTheStreamMostSignificantBitFirst) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> bytes(3 * BitInput::kInputSize + 123);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    MemoryStream stream(bytes);
    BitInput& in = stream.input;
    std::size_t bit = 0;
    while (bit < bytes.size() * 8 + 256) {
        in.fill();
        // A second fill right after one (the first one of all fills byte-wise to 64 bits).
        if (bit == 0 || rng() % 3 == 0) in.fill();
        unsigned used = 0;
        while (used + 16 <= 56) {
            unsigned n = rng() % 17;
            ASSERT_EQ(in.peek16(), bitsAt(bytes, bit, 16)) << "bit " << bit;
            ASSERT_EQ(in.take(n), bitsAt(bytes, bit, n)) << "bit " << bit;
            bit += n;
            used += n;
            if (rng() % 4 == 0) break;
        }
    }
    EXPECT_TRUE(in.exhausted());
}
