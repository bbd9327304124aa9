// How a match turns into the symbols of the version 2.0 format: the slot of a length or a
// distance in the decompressor's value tables, the extra bits after it, and the length
// bonuses that far distances get.
#pragma once
#include <cstdint>

#include "archive/lz_tables.h"

namespace rarwriter {

constexpr unsigned kRepeatLast = 256;      // the last match once more
constexpr unsigned kRemembered = 257;      // 257-260: the newest to the oldest remembered distance
constexpr unsigned kShortMatch = 261;      // 261-268: length 2, distance up to 256
constexpr unsigned kTableSwitch = 269;
constexpr unsigned kLongMatch = 270;       // 270-297
constexpr unsigned kAudioSwitch = 256;
constexpr std::uint32_t kMaxDistance = 0xFFFFF;
constexpr std::uint32_t kMaxShortDistance = 256;
constexpr std::uint32_t kMaxCodedLength = 255;  // length base 224 plus 5 extra bits

// Long matches get one more byte from 0x2000 on and another from 0x40000 on; matches at a
// remembered distance one more again from 0x101 on.
inline unsigned longBonus(std::uint32_t distance) { return (distance >= 0x2000) + (distance >= 0x40000); }
inline unsigned rememberedBonus(std::uint32_t distance) { return longBonus(distance) + (distance >= 0x101); }

// Slot of a coded length 0-255.
inline unsigned lengthSlot(std::uint32_t coded) {
    if (coded < 8) return coded;
    unsigned top = 31 - __builtin_clz(coded);  // 3 to 7
    return 4 * top - 4 + ((coded >> (top - 2)) & 3);
}

// Slot of distance - 1 (0 to 0xFFFFF).
inline unsigned distanceSlot(std::uint32_t value) {
    if (value < 4) return value;
    if (value >= 262144) return 36 + ((value - 262144) >> 16);
    unsigned top = 31 - __builtin_clz(value);
    return 2 * top + ((value >> (top - 1)) & 1);
}

// Slot of distance - 1 (0 to 255) for a short match.
inline unsigned shortSlot(std::uint32_t value) {
    unsigned slot = 0;
    while (slot < 7 && rarextract::kShortBase[slot + 1] <= value) ++slot;
    return slot;
}

}  // namespace rarwriter
