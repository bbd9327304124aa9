/*
 * Turns the numbers Lua hands over into the integers, floats and flags the show uses, with a
 * defined result where a plain C++ cast would have none.
 */
#include "script/args.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <cstdio>

#include "platform/lua4/number_int.h"

std::int32_t truncateToInt(double value) { return lua4::numberToInt(value); }

float narrowToFloat(double value) {
    // Round to nearest; values past FLT_MAX by half an ulp or more become infinite (the cast
    // itself is undefined there).
    constexpr double kOverflow = 0x1.ffffffp127;
    // The limit lies halfway between FLT_MAX and 2^128. NaN fails all four comparisons and stays
    // NaN through the cast.
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    // Between FLT_MAX and the halfway point, as for 3.4028235e38, the nearest float is FLT_MAX
    // itself.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

std::int32_t argInt(lua_State* L, int index) { return truncateToInt(lua_tonumber(L, index)); }

float argFloat(lua_State* L, int index) { return narrowToFloat(lua_tonumber(L, index)); }

// 2 and 1.5 count as false, while the string "1" converts and counts as true.
bool argFlag(lua_State* L, int index) { return lua_tonumber(L, index) == 1.0; }

const char* argString(lua_State* L, int index) { return lua_tostring(L, index); }

void requireArgCount(lua_State* L, int count, const char* functionName) {
    if (lua_gettop(L) != count) raiseBadParams(L, functionName);
}

void raiseBadParams(lua_State* L, const char* functionName) {
    char message[128];
    std::snprintf(message, sizeof message, "Bad params for %s", functionName);
    lua_error(L, message);
}

std::uint32_t packColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                         std::int32_t alpha) {
    // Converting before the shift keeps negative values well defined. Components outside 0..255
    // spill into their neighbours: blue 256 sets green's lowest bit, and blue -1 sets all 32 bits.
    return static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
           static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
}
