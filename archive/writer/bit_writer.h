// Bits in the order the decompressor takes them: most significant first, bytes in file
// order, the last byte padded with zero bits.
#pragma once
#include <cstdint>
#include <vector>

namespace rarwriter {

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Appends the low `count` bits of `value` (count at most 32).
    void put(std::uint32_t value, unsigned count) {
        if (count == 0) return;
        acc_ = (acc_ << count) | (value & ((1ull << count) - 1));
        used_ += count;
        while (used_ >= 8) {
            used_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> used_));
        }
    }
    // Pads the last byte with zeros.
    void flush() {
        if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - used_)));
        used_ = 0;
        acc_ = 0;
    }
    std::uint64_t bitCount() const { return out_.size() * 8ull + used_; }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned used_ = 0;
};

}  // namespace rarwriter
