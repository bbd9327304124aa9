// The script function of the music module.
#include "music/music.h"
#include "platform/lua4/lua4.h"

namespace {

int luaLoadMusic(lua_State* L) {
    if (lua_gettop(L) != 1) lua_error(L, "Bad params for loadmusic");
    loadMusic(lua_tostring(L, 1));
    return 0;
}

}  // namespace

void registerMusicFunctions(lua_State* L) {
    lua_pushcclosure(L, luaLoadMusic, 0);
    lua_setglobal(L, "loadmusic");
}
