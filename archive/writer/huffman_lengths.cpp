/*
 * Turns symbol frequencies into code lengths, and lengths into canonical codes. buildLengths sorts
 * the used symbols from rare to frequent, takes their depths from treeDepths, has limitDepths cap
 * them and maps the result back to symbol numbers. buildCodes and codedBits work from lengths
 * alone, so a table can be priced before codes are made for it.
 */
#include "archive/writer/huffman_lengths.h"

#include <algorithm>
#include <vector>

namespace rarwriter {
namespace {

struct Node {
    std::uint64_t weight;
    int parent;
};

// Unlimited Huffman depths of the used symbols (given in ascending weight order), by the
// two-queue method: leaves and merged nodes are both taken in ascending order.
void treeDepths(const std::vector<std::uint32_t>& weights, std::vector<unsigned>& depth) {
    // Needs at least one weight, as 2 * n - 1 would wrap at zero. Weights 1, 1, 2, 4 give depths
    // 3, 3, 2, 1.
    std::size_t n = weights.size();
    std::vector<Node> nodes(2 * n - 1);
    for (std::size_t i = 0; i < n; ++i) nodes[i] = {weights[i], -1};
    std::size_t leaf = 0, inner = n, next = n;
    auto takeSmallest = [&]() {
        // On a tie the leaf goes first, which keeps the tree shallow; inner equals next when no
        // merged node is waiting.
        if (leaf < n && (inner >= next || nodes[leaf].weight <= nodes[inner].weight)) return leaf++;
        return inner++;
    };
    while (next < 2 * n - 1) {
        std::size_t a = takeSmallest(), b = takeSmallest();
        nodes[next] = {nodes[a].weight + nodes[b].weight, -1};
        nodes[a].parent = nodes[b].parent = static_cast<int>(next);
        ++next;
    }
    std::vector<unsigned> nodeDepth(2 * n - 1, 0);
    // A parent has a higher index than its children, so going down from the root finds its depth
    // ready.
    for (std::size_t i = 2 * n - 1; i-- > 0;)
        if (nodes[i].parent >= 0) nodeDepth[i] = nodeDepth[nodes[i].parent] + 1;
    depth.assign(nodeDepth.begin(), nodeDepth.begin() + n);
}

// Brings depths above `limit` down to it and restores the Kraft sum by lengthening the
// rarest codes that still can grow, then shortens the most frequent ones where the sum
// leaves room. `depth` is in ascending weight order.
void limitDepths(std::vector<unsigned>& depth, unsigned limit) {
    const std::uint64_t full = 1ull << limit;
    std::uint64_t kraft = 0;
    for (auto& d : depth) {
        d = std::min(d, limit);
        kraft += 1ull << (limit - d);
    }
    // With limit 3, depths 4, 4, 3, 2, 1 are clipped to 3, 3, 3, 2, 1, a sum of 9 against 8;
    // lengthening the 2 to 3 restores 8. The loop ends only if there are at most 2^limit symbols.
    while (kraft > full) {
        for (std::size_t i = 0; i < depth.size() && kraft > full; ++i) {
            if (depth[i] < limit) {
                kraft -= 1ull << (limit - depth[i] - 1);
                ++depth[i];
            }
        }
    }
    // Taking a bit off a code doubles its share of the sum, so its present share must fit once
    // more.
    for (std::size_t i = depth.size(); i-- > 0;) {
        while (depth[i] > 1 && kraft + (1ull << (limit - depth[i])) <= full) {
            kraft += 1ull << (limit - depth[i]);
            --depth[i];
        }
    }
}

}  // namespace

void buildLengths(const std::uint32_t* freq, unsigned count, unsigned limit, std::uint8_t* lengths) {
    std::vector<unsigned> used;
    for (unsigned i = 0; i < count; ++i) {
        lengths[i] = 0;
        if (freq[i]) used.push_back(i);
    }
    if (used.empty()) return;
    // A tree of one leaf would give depth 0, which means no code.
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return;
    }
    std::stable_sort(used.begin(), used.end(), [&](unsigned a, unsigned b) { return freq[a] < freq[b]; });
    std::vector<std::uint32_t> weights;
    for (unsigned s : used) weights.push_back(freq[s]);
    std::vector<unsigned> depth;
    treeDepths(weights, depth);
    limitDepths(depth, limit);
    for (std::size_t i = 0; i < used.size(); ++i) lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
}

void buildCodes(const std::uint8_t* lengths, unsigned count, Code* codes) {
    unsigned perLength[kMaxCodeLength + 1] = {};
    for (unsigned i = 0; i < count; ++i) ++perLength[lengths[i] & 15];
    // Unused symbols must not shift the first code. Lengths 3, 3, 2, 1 give the codes 110, 111,
    // 10, 0.
    perLength[0] = 0;
    unsigned next[kMaxCodeLength + 1] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    for (unsigned i = 0; i < count; ++i) {
        unsigned len = lengths[i] & 15;
        codes[i].length = static_cast<std::uint8_t>(len);
        codes[i].bits = len ? static_cast<std::uint16_t>(next[len]++) : 0;
    }
}

std::uint64_t codedBits(const std::uint32_t* freq, const std::uint8_t* lengths, unsigned count) {
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (!freq[i]) continue;
        // Callers have to test for this value before adding to it, or the sum wraps to a small
        // number.
        if (!lengths[i]) return ~0ull;
        bits += static_cast<std::uint64_t>(freq[i]) * lengths[i];
    }
    return bits;
}

}  // namespace rarwriter
