// The script host: the one script state and every script function, registered in the show's
// order: music, textures, timeline, the base and math libraries, then each effect module.
#pragma once

struct lua_State;
struct Show;

// The timeline functions: layer, start, stop, setmusicstarttime, setstarttime, setendtime,
// clear, setclearcolor.
void registerTimelineFunctions(lua_State* L);

// Every registration, in order, on a state bound to its show (bindShow). The show's effect
// modules must be in its module list already.
void registerScriptFunctions(lua_State* L);

// Creates the script state (default stack size), stores it in `show`, binds it to the show
// and runs registerScriptFunctions. The show closes it when it goes.
lua_State* createScriptHost(Show& show);
