// Pieces of the runtime shared between its files.
#pragma once

struct lua_State;

namespace lua4::front {

// Marks the function at `index` as a helper for the host's error reports (see
// platform/lua4/helpers.h).
void markHelper(lua_State* L, int index);

// newtag, tag, settag, settagmethod, gettagmethod, copytagmethods and globals.
void openTags(lua_State* L);

}  // namespace lua4::front
