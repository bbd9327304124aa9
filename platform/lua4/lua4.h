// The Lua 4.0 API as the player calls it, on top of Lua 5.1 (built as C++). Everything a
// script host needs goes through this header; it never exposes 5.1's own headers, so the
// 4.0 names below keep their 4.0 meaning for callers.
#pragma once
#include <cstddef>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// Results of lua_dofile / lua_dobuffer / lua_dostring (Lua 4.0 numbering).
constexpr int LUA_ERRRUN = 1;
constexpr int LUA_ERRFILE = 2;
constexpr int LUA_ERRSYNTAX = 3;
constexpr int LUA_ERRMEM = 4;
constexpr int LUA_ERRERR = 5;

// `stacksize` 0 means the default, as in 4.0.
lua_State* lua_open(int stacksize);
void lua_close(lua_State* L);

void lua_baselibopen(lua_State* L);
void lua_mathlibopen(lua_State* L);

int lua_gettop(lua_State* L);
double lua_tonumber(lua_State* L, int index);
// Null when the value is neither a string nor a number (numbers convert with "%.16g").
const char* lua_tostring(lua_State* L, int index);
void lua_pushnumber(lua_State* L, double n);
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n);
// Pops a value and stores it as the global `name`.
void lua_setglobal(lua_State* L, const char* name);
inline void lua_register(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushcclosure(L, fn, 0);
    lua_setglobal(L, name);
}

// Run a chunk; 0 on success, else one of the codes above. Errors have been reported through
// the script's _ERRORMESSAGE (by default "error: ..." on standard error) before these return.
int lua_dofile(lua_State* L, const char* filename);
int lua_dobuffer(lua_State* L, const char* buffer, std::size_t size, const char* name);
int lua_dostring(lua_State* L, const char* text);

// Raise a script error with `message` (null: an error without a message). Does not return.
[[noreturn]] void lua_error(lua_State* L, const char* message);

// Not part of 4.0: one pointer of the host's own per state (the show a state belongs to),
// kept with the state, so script functions reach their host without any global. Null until
// set.
void lua4_sethostdata(lua_State* L, void* data);
void* lua4_hostdata(lua_State* L);
