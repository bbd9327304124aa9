// dofile, dostring and call: the base functions that run code under their own protection.
#include <cstring>

#include "platform/lua4/chunk.h"
#include "platform/lua4/host.h"
#include "platform/lua4/libcheck.h"

namespace lua4::host {

namespace {

// 4.0's results of dofile and dostring: the chunk's results, a non-nil value for none, or
// nil and the kind of error.
int passResults(lua_State* L, int status, int oldTop) {
    static const char* const names[] = {"ok",           "run-time error", "file error",
                                        "syntax error", "memory error",   "error in error handling"};
    if (status == Ok) {
        int results = lua_gettop(L) - oldTop;
        if (results > 0) return results;
        lua_pushlightuserdata(L, nullptr);
        return 1;
    }
    lua_pushnil(L);
    lua_pushstring(L, names[status]);
    return 2;
}

}  // namespace

int baseDoFile(lua_State* L) {
    int oldTop = lua_gettop(L);
    const char* name = optString(L, 1, nullptr);
    return passResults(L, doFile(L, name), oldTop);
}

int baseDoString(lua_State* L) {
    int oldTop = lua_gettop(L);
    size_t size = 0;
    const char* text = checkString(L, 1, &size);
    const char* name = optString(L, 2, nullptr);
    char chunk[kChunkNameSize];
    if (name)
        fileChunkName(name, chunk);
    else
        stringChunkName(text, size, chunk);
    return passResults(L, runChunk(L, text, size, chunk), oldTop);
}

// call(f, args [, mode [, handler]]): f(args[1..getn(args)]), always protected. Mode "x"
// turns an error into a nil result; otherwise the error goes on, already reported.
int baseCall(lua_State* L) {
    const char* options = optString(L, 3, "");
    checkType(L, 2, LUA_TTABLE);
    int n = getn(L, 2);
    int savedHandler = 0;
    if (!lua_isnone(L, 4)) {
        lua_getfield(L, LUA_GLOBALSINDEX, "_ERRORMESSAGE");
        savedHandler = lua_gettop(L);
        lua_pushvalue(L, 4);
        lua_setfield(L, LUA_GLOBALSINDEX, "_ERRORMESSAGE");
    }
    int oldTop = lua_gettop(L);
    lua_pushvalue(L, 1);
    if (n < 0) n = 0;
    luaL_checkstack(L, n, "too many arguments");
    for (int i = 1; i <= n; ++i) lua_rawgeti(L, 2, i);
    int status = protectedCall(L, n, LUA_MULTRET);
    if (savedHandler) {
        lua_pushvalue(L, savedHandler);
        lua_setfield(L, LUA_GLOBALSINDEX, "_ERRORMESSAGE");
    }
    if (status != Ok) {
        if (!std::strchr(options, 'x')) raise(L, nullptr);
        lua_pushnil(L);
        return 1;
    }
    if (std::strchr(options, 'p')) raise(L, "obsolete option `p' in `call'");
    return lua_gettop(L) - oldTop;
}

}  // namespace lua4::host
