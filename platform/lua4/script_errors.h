// The last error a script run reported, kept for a host that shows it elsewhere than on the
// console (the player's overlay): its message's first line and where it arose. A stop (see
// script_stop.h) counts as an error. Cleared when an outermost run begins.
#pragma once

struct lua_State;

namespace lua4 {

struct ScriptErrorRecord {
    bool any = false;
    char message[128] = "";  // first line of the message, cut to fit
    char place[96] = "";     // "data/script.lua line 3", or "" when the error had no line
};

const ScriptErrorRecord& lastScriptError();
void clearScriptError();
// `chunk` as 4.0 names chunks ("file `NAME'" shows as NAME). With `line` 0 (an error raised
// by a C function, which 4.0 shows without a line) the place is that of the innermost Lua
// function on L's stack, the one that called it; `L` may be null.
void recordScriptError(lua_State* L, const char* message, const char* chunk, int line);

// Where the script is now, as "data/script.lua line 3": the Lua function `skip` Lua frames
// out from the innermost one that has a line (0: the innermost). False when there is none.
bool scriptPlace(lua_State* L, int skip, char* out, unsigned size);

}  // namespace lua4
