#include "archive/writer/match_finder.h"

#include <cstring>

#include "archive/unpack20.h"
#include "archive/writer/lz_symbols.h"

namespace rarwriter {


using rarextract::kWindowSize;

MatchFinder::MatchFinder() : pairs_(1u << 16) { setEffort(depth_, nice_, kWindowSize); }

void MatchFinder::setEffort(unsigned chainDepth, unsigned niceLength, std::uint32_t reach, unsigned goodLength,
                            unsigned hashedBytes, unsigned threeByteDepth) {
    depth_ = chainDepth;
    nice_ = niceLength;
    good_ = goodLength;
    hashedBytes_ = hashedBytes == 4 ? 4 : 3;
    threeDepth_ = hashedBytes_ == 4 ? threeByteDepth : 0;
    reach = reach > kWindowSize ? kWindowSize : reach;
    chain_.assign(reach, 0);
    mask_ = reach - 1;
    maxDistance_ = reach - 1 < kMaxDistance ? reach - 1 : kMaxDistance;
    // Heads for about one position in eight of the reach: small enough to stay in cache.
    unsigned bits = 15;
    while (bits < 18 && (1u << (bits + 3)) < reach) ++bits;
    hashShift_ = 32 - bits;
    head_.assign(1u << bits, 0);
    head3_.assign(threeDepth_ ? head_.size() : 0, 0);
    chain3_.assign(threeDepth_ ? chain_.size() : 0, 0);
}

void MatchFinder::reset() {
    std::fill(head_.begin(), head_.end(), 0);
    std::fill(head3_.begin(), head3_.end(), 0);
    std::fill(pairs_.begin(), pairs_.end(), 0);
}

void MatchFinder::rebase(std::uint32_t shift) {
    auto move = [shift](std::vector<std::uint32_t>& v) {
        for (auto& e : v) e = e > shift ? e - shift : 0;
    };
    move(head_);
    move(head3_);
    // Pair entries go stale; every short match found through them is checked byte by byte.
    // Chain slots are indexed by position modulo the reach: after the move, the entry of
    // position p sits at slot (p + shift) & mask and is rotated into place.
    auto rotate = [&](std::vector<std::uint32_t>& chain) {
        std::vector<std::uint32_t> moved(chain.size());
        for (std::uint32_t i = 0; i < chain.size(); ++i) {
            std::uint32_t e = chain[(i + shift) & mask_];
            moved[i] = e > shift ? e - shift : 0;
        }
        chain.swap(moved);
    };
    rotate(chain_);
    rotate(chain3_);
}

void MatchFinder::insert(const std::uint8_t* data, std::uint32_t pos) {
    std::uint32_t& h = head_[hash(data + pos)];
    chain_[pos & mask_] = h;
    h = pos + 1;
    pairs_[pair(data + pos)] = static_cast<std::uint16_t>(pos);
    linkThree(data, pos);
}

std::uint32_t MatchFinder::pairDistance(const std::uint8_t* data, std::uint32_t pos) const {
    std::uint32_t distance = (pos - pairs_[pair(data + pos)]) & 0xFFFF;
    if (distance == 0 || distance > pos) return 0;
    const std::uint8_t* there = data + pos - distance;
    return there[0] == data[pos] && there[1] == data[pos + 1] ? distance : 0;
}

unsigned MatchFinder::find(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit,
                           Match (&out)[kMaxMatches]) {
    std::uint32_t& h = head_[hash(data + pos)];
    std::uint32_t candidate = h;
    chain_[pos & mask_] = h;
    h = pos + 1;
    pairs_[pair(data + pos)] = static_cast<std::uint16_t>(pos);
    std::uint32_t three = linkThree(data, pos);

    unsigned found = 0;
    if (limit < 3) return 0;
    const std::uint8_t* here = data + pos;
    std::uint32_t nice = limit < nice_ ? limit : nice_;
    std::uint32_t best = 2;
    // The nearest 3-byte match, when nothing nearer agrees in four bytes: the 4-byte chains
    // find every longer one.
    for (unsigned steps = threeDepth_; three && steps > 0; --steps) {
        std::uint32_t c = three - 1;
        std::uint32_t distance = pos - c;
        if (distance > maxDistance_) break;
        const std::uint8_t* there = data + c;
        if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
            if (limit == 3 || there[3] != here[3]) {
                out[found++] = {3, distance};
                best = 3;
            }
            break;
        }
        std::uint32_t next = chain3_[c & mask_];
        if (next >= three) break;
        three = next;
    }
    for (unsigned steps = depth_; candidate && steps > 0; --steps) {
        std::uint32_t c = candidate - 1;
        std::uint32_t distance = pos - c;
        if (distance > maxDistance_) break;
        const std::uint8_t* there = data + c;
        if (there[best] == here[best] && there[0] == here[0]) {
            std::uint32_t n = matchLength(here, there, limit);
            if (n > best) {
                best = n;
                if (found == kMaxMatches) found = kMaxMatches - 1;
                out[found++] = {n, distance};
                if (n >= nice) break;
                // A good match leaves a quarter of the search.
                if (n >= good_ && steps > depth_ / 4) steps = depth_ / 4 + 1;
            }
        }
        std::uint32_t next = chain_[c & mask_];
        if (next >= candidate) break;  // the slot was reused by a newer position
        candidate = next;
    }
    return found;
}

}  // namespace rarwriter
