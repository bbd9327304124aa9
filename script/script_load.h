// Running the show's script, exactly as the player does at every reload: destroy all layers,
// run "data/script.lua" (development mode) or the member "script.lua" of the archive (packed
// mode, "Failed to unpack script.lua" when it cannot be extracted), and on success prepare
// every layer in list order.
#pragma once

struct lua_State;

// True when the script ran without error (the show may start).
bool loadShowScript(lua_State* L);
