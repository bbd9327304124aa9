// How every script function reads its arguments (positions from 1). A value that is not a
// number reads as 0; numeric strings convert.
#pragma once
#include <cstdint>

#include "platform/lua4/lua4.h"

// Kind ids, layer indices, integer settings: truncated toward zero. NaN and values outside
// the 32-bit range give INT32_MIN, as the platform's conversion does, so they never alias a
// valid index.
std::int32_t argInt(lua_State* L, int index);
std::int32_t truncateToInt(double value);

// Times and values: the nearest 32-bit float (beyond the float range: infinity).
float argFloat(lua_State* L, int index);
float narrowToFloat(double value);

// Flags given as numbers: true only for exactly 1.
bool argFlag(lua_State* L, int index);

// Null when the argument is neither a string nor a number.
const char* argString(lua_State* L, int index);

// For the functions that take exactly `count` arguments: any other count raises
// "Bad params for <functionName>" and does not return.
void requireArgCount(lua_State* L, int count, const char* functionName);
// Raises "Bad params for <functionName>".
[[noreturn]] void raiseBadParams(lua_State* L, const char* functionName);

// Colour components on the 0..255 scale as one ARGB value: each truncated, combined as
// a << 24 | r << 16 | g << 8 | b without masking.
std::uint32_t packColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                         std::int32_t alpha);
