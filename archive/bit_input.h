// Bit input of the decompressor: bits are taken most significant first from the member's
// packed data, which is read through readPacked in blocks of kInputSize bytes. Past the end
// of the packed data the input reads as zero bits and counts how many such bytes it made
// up, so that a damaged stream cannot keep the decoder running forever.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/crypt20.h"

namespace rarextract {

constexpr std::size_t kInputBlockSize = 8192;

// The input's bytes and the packed data they are read from, kept together so that the
// decoder's copy of the input carries one pointer for both.
struct InputBuffer {
    PackedInput* source = nullptr;
    std::uint8_t bytes[kInputBlockSize + kCipherBlock];  // room for a final partial cipher block
};

class BitInput {
public:
    static constexpr std::size_t kInputSize = kInputBlockSize;
    // A stream that has read this many bytes of zeros past its end is treated as exhausted.
    static constexpr std::uint32_t kMaxMadeUpBytes = 16;

    // Reads from buffer.source, which must outlive the input's use.
    void reset(InputBuffer& buffer) {
        buffer_ = &buffer;
        pos_ = top_ = 0;
        bits_ = 0;
        count_ = 0;
        madeUp_ = 0;
        ended_ = false;
    }

    // Keeps at least 56 bits in the bit buffer. A full buffer (64 bits after a byte-wise
    // fill) must not take the word path: it would shift by 64.
    [[gnu::always_inline]] inline void fill() {
        if (count_ > 56) return;
        if (pos_ + 8 <= top_) {
            bits_ |= load64be(buffer_->bytes + pos_) >> count_;
            pos_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            // By value, so that the decoder's copy of the input never has its address taken
            // and can live in registers.
            *this = filledSlowly(*this);
        }
    }

    // fill() without a branch, for a caller that knows bytesAhead() >= 8 and that fewer than
    // 64 bits are held (a code was taken since the last fill). Below the bits it counts, the
    // buffer holds the next bits of the stream or zeros, so a fill that takes no byte (more
    // than 56 bits held) ORs in bits it already has.
    [[gnu::always_inline]] inline void fillWord() {
        bits_ |= load64be(buffer_->bytes + pos_) >> count_;
        pos_ += (63 - count_) >> 3;
        count_ |= 56;
    }

    // The next 16 bits.
    [[gnu::always_inline]] inline std::uint32_t peek16() const { return static_cast<std::uint32_t>(bits_ >> 48); }
    // The next N bits, N at most 32.
    template <unsigned N>
    [[gnu::always_inline]] inline std::uint32_t peekTop() const {
        return static_cast<std::uint32_t>(bits_ >> (64 - N));
    }
    // Skips (n mod 64) bits, 0 < n mod 64 <= 16: the mask is what the shift instruction
    // applies anyway, so callers may pass a packed value whose low six bits are the count.
    [[gnu::always_inline]] inline void skipModulo64(unsigned n) {
        bits_ <<= (n & 63);
        count_ -= n & 63;
    }
    [[gnu::always_inline]] inline void skip(unsigned n) {
        bits_ <<= n;
        count_ -= n;
    }
    // The next n bits (0 to 16) as a number.
    [[gnu::always_inline]] inline std::uint32_t take(unsigned n) {
        std::uint32_t v = n ? static_cast<std::uint32_t>(bits_ >> (64 - n)) : 0;
        bits_ <<= n;
        count_ -= n;
        return v;
    }

    bool exhausted() const { return madeUp_ > kMaxMadeUpBytes; }
    // Bytes read from the packed data but not yet in the bit buffer. Up to 60 bits of codes
    // and the fills around them move at most 16 bytes into the bit buffer, so from 24 on
    // every one of those fills takes the word path and no made-up byte can be met.
    std::size_t bytesAhead() const { return top_ - pos_; }

    // Real (not made-up) bits not yet consumed, counting data still in the archive.
    std::uint64_t realBitsLeft() const {
        std::uint64_t inBuffer = count_ > madeUp_ * 8 ? count_ - madeUp_ * 8 : 0;
        std::uint64_t inArchive = ended_ ? 0 : static_cast<std::uint64_t>(buffer_->source->remaining) * 8;
        return inBuffer + (top_ - pos_) * 8 + inArchive;
    }

private:
    static inline std::uint64_t load64be(const std::uint8_t* p) {
        std::uint64_t v;
        __builtin_memcpy(&v, p, 8);
        return __builtin_bswap64(v);
    }

    [[gnu::noinline]] static BitInput filledSlowly(BitInput in) {
        in.fillSlow();
        return in;
    }

    void fillSlow() {
        while (count_ <= 56) {
            if (pos_ < top_) {
                bits_ |= static_cast<std::uint64_t>(buffer_->bytes[pos_++]) << (56 - count_);
            } else if (!ended_) {
                top_ = readPacked(*buffer_->source, buffer_->bytes, kInputSize);
                pos_ = 0;
                ended_ = top_ == 0;
                continue;
            } else {
                ++madeUp_;
            }
            count_ += 8;
        }
    }

    InputBuffer* buffer_ = nullptr;
    std::size_t pos_ = 0, top_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    std::uint32_t madeUp_ = 0;
    bool ended_ = false;
};

}  // namespace rarextract
