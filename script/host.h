// The script host: the one script state and every script function, registered in the show's
// order: music, textures, timeline, the base and math libraries, then each effect module.
#pragma once
#include <span>
#include <vector>

#include "script/script_function.h"

struct lua_State;
struct ShowState;

// The timeline functions: layer, start, stop, setmusicstarttime, setstarttime, setendtime,
// clear, setclearcolor.
std::span<const ScriptFunction> timelineFunctions();

// Every table of show functions in registration order: music, textures, timeline, then each
// effect module's. Effect modules must be in the module list already.
std::vector<std::span<const ScriptFunction>> scriptFunctionTables();
// The entry of that name in those tables, or null.
const ScriptFunction* findScriptFunction(const char* name);

// Every registration, in order, on an existing state. Effect modules must be in the module
// list already.
void registerScriptFunctions(lua_State* L);

// Creates the script state (default stack size), stores it in `state`, registers it as the
// show state, makes its files (dofile) read through the state's data source and runs
// registerScriptFunctions. The state is never closed.
lua_State* createScriptHost(ShowState& state);
