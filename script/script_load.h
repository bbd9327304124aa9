// Running the show's script, exactly as the player does at every reload: destroy all layers,
// run "data/script.lua" (development mode) or the member "script.lua" of the archive (packed
// mode, "Failed to unpack script.lua" when it cannot be extracted), and on success prepare
// every layer in list order.
#pragma once
#include <string>

struct lua_State;

// True when the script ran without error (the show may start). When the script could not
// be read at all, `unreadable` (if given) receives why, as scriptReadProblem says it, and
// the reason is on standard error and is the load's script error (the overlay's line).
bool loadShowScript(lua_State* L, std::string* unreadable = nullptr);

// Why the show's script cannot be read, in words for whoever starts the show:
// "data/script.lua not found in DIR", "data.rar not found in DIR",
// "data.rar: wrong password or damaged: script.lua", ...; "" when it can be read.
// Packed mode extracts the member to find out.
std::string scriptReadProblem();
