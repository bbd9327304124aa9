// What the Lua 4.0 API of lua4.h stands on: the host's own operations over a Lua 5.1 state.
// lua4.h and 5.1's headers cannot meet in one translation unit (five functions share names
// with different linkage), so api.cpp forwards to these and everything else includes 5.1.
#pragma once
#include <cstddef>

struct lua_State;

namespace lua4::host {

// 4.0 result codes, as lua4.h numbers them.
enum Status { Ok = 0, ErrRun = 1, ErrFile = 2, ErrSyntax = 3, ErrMem = 4, ErrErr = 5 };

lua_State* newState();
void closeState(lua_State* L);
void setHostData(lua_State* L, void* data);
void* hostData(lua_State* L);

void openBase(lua_State* L);
void openMath(lua_State* L);

// 4.0's lua_tostring: a number on the stack is turned into its "%.16g" string in place.
const char* toString(lua_State* L, int index);
void setGlobal(lua_State* L, const char* name);
// Pushes fn as a C closure over the top `n` values, which it receives, as in 4.0, after its
// arguments.
void pushClosure(lua_State* L, int (*fn)(lua_State*), int n);

// Run a chunk; results stay on the stack, as in 4.0. Errors have been reported through
// _ERRORMESSAGE when these return.
int doFile(lua_State* L, const char* filename);
int doBuffer(lua_State* L, const char* buffer, std::size_t size, const char* name);
int doString(lua_State* L, const char* text);

// Raise an error with `message`; null raises one that nobody reports.
[[noreturn]] void raise(lua_State* L, const char* message);

}  // namespace lua4::host
