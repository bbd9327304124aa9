// Argument checks of the 4.0 libraries, with 4.0's messages ("bad argument #1 to `getn'
// (table expected, got nil)"), and the small conversions they share.
#pragma once
#include <lua.hpp>

namespace lua4::host {

[[noreturn]] void raise(lua_State* L, const char* message);
[[noreturn]] void argError(lua_State* L, int narg, const char* extramsg);

void checkType(lua_State* L, int narg, int type);
void checkAny(lua_State* L, int narg);
double checkNumber(lua_State* L, int narg);
// The number converted by numberToInt (number_int.h), as 4.0.1's luaL_check_int does.
int checkInt(lua_State* L, int narg);
int optInt(lua_State* L, int narg, int def);
const char* checkString(lua_State* L, int narg, size_t* len = nullptr);
const char* optString(lua_State* L, int narg, const char* def);

// "%.16g", the 4.0 conversion of numbers to text. 32 bytes hold any double.
void formatNumber(double n, char (&out)[32]);

// t.n when it is a number, else the largest numeric key with a non-nil value.
int getn(lua_State* L, int table);

// Stack index that stays valid when values are pushed.
int absIndex(lua_State* L, int index);

}  // namespace lua4::host
