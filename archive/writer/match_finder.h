// Hash chains over the bytes of one stream (a member, or every member of a solid archive):
// the longest earlier match within the 1 MB window, and the last position of each byte pair
// for the short matches. Positions are indexes into the stream's buffer.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace rarwriter {

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
};

// Bytes of `a` and `b` that agree, up to `limit`; inline, as every candidate of the parsers
// asks it.
inline std::uint32_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

class MatchFinder {
public:
    MatchFinder();
    // How many chain links a search follows, the length that ends it early, how far back it
    // looks (a power of two up to the window: a shorter reach keeps the chains in cache), the
    // length from which a quarter of the links left is enough, and how many bytes the chains
    // are hashed on: 3, or 4 (then the chains skip the many positions that agree in only three
    // bytes). With 4, 3-byte matches come from chains of their own, followed for
    // `threeByteDepth` links (0: none are found).
    void setEffort(unsigned chainDepth, unsigned niceLength, std::uint32_t reach, unsigned goodLength = 16,
                   unsigned hashedBytes = 3, unsigned threeByteDepth = 0);
    // Bytes from a position on that insert and find read: they need that many before the end.
    unsigned hashedBytes() const { return hashedBytes_; }
    void reset();
    // The buffer dropped its first `shift` bytes: positions move down, older ones are gone.
    void rebase(std::uint32_t shift);

    // Adds `pos`; needs hashedBytes() bytes from it on.
    void insert(const std::uint8_t* data, std::uint32_t pos);
    static constexpr unsigned kMaxMatches = 8;
    // Adds `pos` and finds earlier matches of at least 3 bytes, no longer than `limit`, from
    // the nearest on; each one kept is longer than the one before (a longer match further
    // back may still cost more). Returns how many it put into `out`. Needs hashedBytes()
    // bytes from pos on.
    unsigned find(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit, Match (&out)[kMaxMatches]);
    // The distance of the last earlier position with the same two bytes (0 when none);
    // read before insert/longest for pos.
    std::uint32_t pairDistance(const std::uint8_t* data, std::uint32_t pos) const;

private:
    std::uint32_t hash(const std::uint8_t* p) const {
        std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        if (hashedBytes_ == 4) v |= static_cast<std::uint32_t>(p[3]) << 24;
        return (v * 2654435761u) >> hashShift_;
    }
    std::uint32_t hash3(const std::uint8_t* p) const {
        std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        return (v * 2654435761u) >> hashShift_;
    }
    // Links `pos` into the 3-byte chains, when there are any; returns the position before it.
    std::uint32_t linkThree(const std::uint8_t* data, std::uint32_t pos) {
        if (threeDepth_ == 0) return 0;
        std::uint32_t& h = head3_[hash3(data + pos)];
        std::uint32_t before = h;
        chain3_[pos & mask_] = h;
        h = pos + 1;
        return before;
    }
    static std::uint32_t pair(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

    // Entries hold position + 1; 0 is empty. The pair table keeps the low 16 bits of the
    // last position of each byte pair, enough for the short matches' 256 bytes.
    std::vector<std::uint32_t> head_, chain_;
    std::vector<std::uint32_t> head3_, chain3_;  // the 3-byte chains beside 4-byte ones
    std::vector<std::uint16_t> pairs_;
    unsigned hashShift_ = 32 - 15;
    unsigned depth_ = 32, nice_ = 128, good_ = 16, hashedBytes_ = 3, threeDepth_ = 0;
    std::uint32_t mask_ = 0, maxDistance_ = 0;
};

}  // namespace rarwriter
