// The value tables of the version 2.0 compression, shared by the decompressor and the
// writer: the base value and extra-bit count of every length, distance and short-distance
// slot.
#pragma once
#include <cstdint>

namespace rarextract {

// Slot i covers kLengthBase[i] up to kLengthBase[i] + 2^kLengthBits[i] - 1. Slot 8 has one extra
// bit and covers 8 and 9, so slot 9 starts at 10; the last slot ends at 224 + 31 = 255.
inline constexpr std::uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                          24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                          2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr std::uint32_t kDistanceBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
// From slot 34 on the extra bits stay at 16, so the bases rise in even steps of 65536 and the last
// slot ends at 983040 + 65535 = 1048575.
inline constexpr std::uint8_t kDistanceBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                            5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                            11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                            16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
inline constexpr std::uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// The loop step raises i first and then adds the span of the slot just checked, so bits[i - 1] is
// never read at i = 0. For the short slots the sum runs 0, 4, 8, 16, 32.
constexpr bool basesAreRunningSums() {
    std::uint32_t sum = 0;
    for (int i = 0; i < 28; ++i, sum += 1u << kLengthBits[i - 1])
        if (kLengthBase[i] != sum) return false;
    sum = 0;
    for (int i = 0; i < 48; ++i, sum += 1u << kDistanceBits[i - 1])
        if (kDistanceBase[i] != sum) return false;
    sum = 0;
    for (int i = 0; i < 8; ++i, sum += 1u << kShortBits[i - 1])
        if (kShortBase[i] != sum) return false;
    return true;
}
// Evaluated while compiling: an edit that leaves a gap or overlap between slots stops the build.
static_assert(basesAreRunningSums(), "value tables must be running sums of their extra bits");

}  // namespace rarextract
