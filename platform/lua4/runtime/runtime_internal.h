// Pieces of the runtime shared between its files.
#pragma once

struct lua_State;

namespace lua4::runtime {

// Marks the function at `index` as a helper for the host's error reports (see
// platform/lua4/helpers.h).
void markHelper(lua_State* L, int index);

// newtag, tag, settag, settagmethod, gettagmethod and copytagmethods.
void openTags(lua_State* L);

// Moves the nil tag's global events from the table of globals at `oldTable` to `newTable`.
void moveGlobalsMeta(lua_State* L, int oldTable, int newTable);

// True once openTags has run on `L`.
bool isOpen(lua_State* L);

// __4w(a, b): the "pow" method of a's tag, else of b's, else of the userdata tag, called as
// method(a, b, "pow"); "undefined operation" when there is none.
int power(lua_State* L);

// globals().
void openGlobals(lua_State* L);

// The helper `site` (platform/lua4/call_site_hook.h): site(id, f) notes the recorded call
// and gives back f. Translated code reaches it only when the state records call sites.
int noteCallSite(lua_State* L);

// "bad argument #N to `f' (...)", as 4.0 words it.
[[noreturn]] void argError(lua_State* L, int narg, const char* fname, const char* what);

}  // namespace lua4::runtime
