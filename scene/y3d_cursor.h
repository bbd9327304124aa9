// Little-endian reads from a bounded range of bytes. A read that would pass the end reads
// nothing, leaves the value zero and clears ok(); later reads fail too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class Y3dCursor {
public:
    Y3dCursor(const std::uint8_t* bytes, std::size_t pos, std::size_t end)
        : bytes_(bytes), pos_(pos), end_(end) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return ok_ ? end_ - pos_ : 0; }
    // Whether `count` records of `size` bytes fit in what remains (no overflow).
    bool fits(std::uint64_t count, std::uint64_t size) const {
        return ok_ && (size == 0 || count <= remaining() / size);
    }

    std::uint16_t u16() {
        std::uint8_t b[2] = {0, 0};
        take(b, 2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t u32() {
        std::uint8_t b[4] = {0, 0, 0, 0};
        take(b, 4);
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        std::uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // A count that the remaining bytes cannot hold: the read fails.
    void refuse() { ok_ = false; }
    void skip(std::size_t count) {
        if (!ok_ || count > end_ - pos_) ok_ = false;
        else pos_ += count;
    }
    // Up to and including the zero byte, which must lie before the end.
    std::string str() {
        if (!ok_) return {};
        const void* zero = std::memchr(bytes_ + pos_, 0, end_ - pos_);
        if (!zero) {
            ok_ = false;
            return {};
        }
        const char* start = reinterpret_cast<const char*>(bytes_ + pos_);
        std::size_t length = static_cast<const std::uint8_t*>(zero) - (bytes_ + pos_);
        pos_ += length + 1;
        return std::string(start, length);
    }

private:
    void take(std::uint8_t* out, std::size_t count) {
        if (!ok_ || count > end_ - pos_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, bytes_ + pos_, count);
        pos_ += count;
    }

    const std::uint8_t* bytes_;
    std::size_t pos_;
    std::size_t end_;
    bool ok_ = true;
};
