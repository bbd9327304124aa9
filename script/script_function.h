// A script function as its module registers it: the name scripts call, the C function, and
// how it reads its arguments. The host registers every function from these tables, and
// demo-check lints each call by the same rule, so no function is registered without one.
#pragma once
#include <span>

#include "platform/lua4/lua4.h"

// What a loading function's first argument names.
enum class Loads : unsigned char { Nothing, Texture, AlphaTexture, CaptureTexture, Scene, Music };

// How a function reads its arguments (positions from 1; 0: none).
struct ArgRule {
    int reads = 0;        // arguments it reads; fewer given read as 0
    bool exact = false;   // any other count stops the script with "Bad params for NAME"
    int time = 0;         // the show time it takes
    int colourFrom = 0;   // first of four colour components on the 0..255 scale
    // A key function: (time, layer, values...) adds a key to the track of that name among the
    // layer's effect's tracks.
    const char* track = nullptr;
    Loads loads = Loads::Nothing;
};

struct ScriptFunction {
    const char* name;
    lua_CFunction function;
    ArgRule rule;
};

// Registers each function of `table` as a global of its name.
inline void registerScriptTable(lua_State* L, std::span<const ScriptFunction> table) {
    for (const ScriptFunction& f : table) lua_register(L, f.name, f.function);
}
