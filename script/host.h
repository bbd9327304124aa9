// The script host: the one script state and every script function, registered in the show's
// order: music, textures, timeline, the base and math libraries, then each effect module.
#pragma once

struct lua_State;
struct ShowState;

// The timeline functions: layer, start, stop, setmusicstarttime, setstarttime, setendtime,
// clear, setclearcolor.
void registerTimelineFunctions(lua_State* L);

// Every registration, in order, on an existing state. Effect modules must be in the module
// list already.
void registerScriptFunctions(lua_State* L);

// Creates the script state (default stack size), stores it in `state`, registers it as the
// show state, makes its files (dofile) read through the state's data source and runs
// registerScriptFunctions. The state is never closed.
lua_State* createScriptHost(ShowState& state);
