// The script function of the music module.
#include "music/music.h"
#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/script_function.h"
#include "script/show_state.h"

namespace {

// Exactly one argument, a string or a number: anything else (nil, a table) names no file and
// must not replace the current stream with nothing.
int luaLoadMusic(lua_State* L) {
    requireArgCount(L, 1, "loadmusic");
    const char* name = argString(L, 1);
    if (!name) raiseBadParams(L, "loadmusic");
    Show& show = showOf(L);
    show.music.noteScriptFile(name);
    show.music.load(show.data, name);
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    {"loadmusic", luaLoadMusic, {.reads = 1, .exact = true, .loads = Loads::Music}},
};

}  // namespace

std::span<const ScriptFunction> musicFunctions() { return kFunctions; }
