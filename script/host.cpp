#include "script/host.h"

#include "music/music.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/effect.h"
#include "script/show_state.h"

void registerScriptFunctions(lua_State* L) {
    registerMusicFunctions(L);
    TextureLibrary::registerTextureFunctions(L);
    registerTimelineFunctions(L);
    lua_baselibopen(L);
    lua_mathlibopen(L);
    for (EffectModule* module : showOf(L).modules) module->registerFunctions(L);
}

lua_State* createScriptHost(Show& show) {
    show.L = lua_open(0);
    bindShow(show);
    if (show.L) registerScriptFunctions(show.L);
    return show.L;
}
