// globals() and globals(t).
//
// 5.1 gives every function its own environment, 4.0 has one table of globals for all. So
// switching the table retargets every Lua function that can still run, those reachable from
// the registry, the tables involved and the running frames (with their locals), from the old
// table to the new one; chunks loaded later get the new table from the state.
#include <initializer_list>
#include <lua.hpp>

#include "platform/lua4/runtime/runtime_internal.h"

namespace lua4::runtime {

namespace {

// Pushes v (at `index`) on the work list at `work` when it can lead to functions.
void addWork(lua_State* L, int work, int index) {
    int t = lua_type(L, index);
    if (t != LUA_TTABLE && t != LUA_TFUNCTION) return;
    lua_pushvalue(L, index);
    lua_rawseti(L, work, static_cast<int>(lua_objlen(L, work)) + 1);
}

void addFrames(lua_State* L, int work) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "f", &ar)) {
            addWork(L, work, -1);
            lua_pop(L, 1);
        }
        for (int i = 1; lua_getlocal(L, &ar, i); ++i) {
            addWork(L, work, -1);
            lua_pop(L, 1);
        }
    }
}

void visitTable(lua_State* L, int work, int t) {
    if (lua_getmetatable(L, t)) {
        addWork(L, work, -1);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, t)) {
        addWork(L, work, -2);
        addWork(L, work, -1);
        lua_pop(L, 1);
    }
}

void visitFunction(lua_State* L, int work, int f, int oldTable, int newTable) {
    for (int i = 1; lua_getupvalue(L, f, i); ++i) {
        addWork(L, work, -1);
        lua_pop(L, 1);
    }
    if (lua_iscfunction(L, f)) return;
    lua_getfenv(L, f);
    bool old = lua_rawequal(L, -1, oldTable);
    addWork(L, work, -1);
    lua_pop(L, 1);
    if (old) {
        lua_pushvalue(L, newTable);
        lua_setfenv(L, f);
    }
}

void retarget(lua_State* L, int oldTable, int newTable) {
    lua_newtable(L);
    int seen = lua_gettop(L);
    lua_newtable(L);
    int work = lua_gettop(L);
    for (int own : {seen, work}) {  // the walk's own tables are locals of this frame
        lua_pushvalue(L, own);
        lua_pushboolean(L, 1);
        lua_rawset(L, seen);
    }
    addWork(L, work, LUA_REGISTRYINDEX);
    addWork(L, work, oldTable);
    addWork(L, work, newTable);
    addFrames(L, work);
    for (int n; (n = static_cast<int>(lua_objlen(L, work))) > 0;) {
        lua_rawgeti(L, work, n);
        lua_pushnil(L);
        lua_rawseti(L, work, n);
        int v = lua_gettop(L);
        lua_pushvalue(L, v);
        lua_rawget(L, seen);
        bool visited = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (!visited) {
            lua_pushvalue(L, v);
            lua_pushboolean(L, 1);
            lua_rawset(L, seen);
            if (lua_istable(L, v)) visitTable(L, work, v);
            else visitFunction(L, work, v, oldTable, newTable);
        }
        lua_settop(L, work);
    }
    lua_settop(L, seen - 1);
}

int globals(lua_State* L) {
    bool set = lua_gettop(L) >= 1;
    if (set && !lua_istable(L, 1)) {
        lua_pushfstring(L, "table expected, got %s", luaL_typename(L, 1));
        argError(L, 1, "globals", lua_tostring(L, -1));
    }
    lua_settop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // 2: the old table, returned
    if (set && !lua_rawequal(L, 1, 2)) {
        moveGlobalsMeta(L, 2, 1);
        lua_pushvalue(L, 1);
        lua_replace(L, LUA_GLOBALSINDEX);
        retarget(L, 2, 1);
    }
    lua_settop(L, 2);
    return 1;
}

}  // namespace

void openGlobals(lua_State* L) { lua_register(L, "globals", globals); }

}  // namespace lua4::runtime
