// The script host: a show's script state and every script function, registered in the show's
// order: music, textures, timeline, the base and math libraries, then each effect module.
#pragma once
#include <span>
#include <vector>

#include "script/script_function.h"

struct lua_State;
struct Show;

// The timeline functions: layer, start, stop, setmusicstarttime, setstarttime, setendtime,
// clear, setclearcolor.
std::span<const ScriptFunction> timelineFunctions();

// Every table of show functions in registration order: music, textures, timeline, then each
// of `show`'s effect modules'.
std::vector<std::span<const ScriptFunction>> scriptFunctionTables(const Show& show);
// The entry of that name in those tables, or null.
const ScriptFunction* findScriptFunction(const Show& show, const char* name);

// Every registration, in order, on a state bound to its show (bindShow). The show's effect
// modules must be in its module list already.
void registerScriptFunctions(lua_State* L);

// Creates the script state (default stack size), stores it in `show`, binds it to the show,
// makes its files (dofile) read through the show's data source and runs
// registerScriptFunctions. The show closes it when it goes.
lua_State* createScriptHost(Show& show);
