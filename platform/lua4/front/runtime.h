// Helpers that code produced by lua4::translate calls at run time, and the 4.0 tag-method
// functions, registered on a Lua 5.1 state.
#pragma once

struct lua_State;

namespace lua4 {

// Registers the helpers and newtag, tag, settag, settagmethod, gettagmethod,
// copytagmethods, globals as globals of `L`. Call once, before running translated code.
void openRuntime(lua_State* L);

}  // namespace lua4
