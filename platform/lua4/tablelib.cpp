// The 4.0 table functions of the base library. Indices are kept in doubles so that a
// script's huge `n` cannot overflow them.
#include "platform/lua4/libcheck.h"

namespace lua4::host {

namespace {

void rawGetAt(lua_State* L, int table, double i) {
    lua_pushnumber(L, i);
    lua_rawget(L, table);
}

// t[i] = the value on top (popped).
void rawSetAt(lua_State* L, int table, double i) {
    lua_pushnumber(L, i);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

void setN(lua_State* L, int table, double n) {
    lua_pushliteral(L, "n");
    lua_pushnumber(L, n);
    lua_rawset(L, table);
}

int tableGetn(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    lua_pushnumber(L, getn(L, 1));
    return 1;
}

// tinsert(t, [pos,] v)
int tableInsert(lua_State* L) {
    int v = lua_gettop(L);
    checkType(L, 1, LUA_TTABLE);
    double n = getn(L, 1);
    double pos = v == 2 ? n + 1 : checkInt(L, 2);
    setN(L, 1, n + 1);
    for (; n >= pos; --n) {
        rawGetAt(L, 1, n);
        rawSetAt(L, 1, n + 1);
    }
    lua_pushvalue(L, v);
    rawSetAt(L, 1, pos);
    return 0;
}

// tremove(t [, pos])
int tableRemove(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    double n = getn(L, 1);
    double pos = optInt(L, 2, static_cast<int>(n));
    if (n <= 0) return 0;
    rawGetAt(L, 1, pos);
    for (; pos < n; ++pos) {
        rawGetAt(L, 1, pos + 1);
        rawSetAt(L, 1, pos);
    }
    setN(L, 1, n - 1);
    lua_pushnil(L);
    rawSetAt(L, 1, n);
    return 1;
}

int tableForeach(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    checkType(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);
    }
    return 0;
}

int tableForeachi(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    checkType(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    int n = getn(L, 1);
    for (double i = 1; i <= n; ++i) {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, i);
        rawGetAt(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    return 0;
}

}  // namespace

int tableSort(lua_State* L);

void openTableFunctions(lua_State* L) {
    lua_register(L, "getn", tableGetn);
    lua_register(L, "tinsert", tableInsert);
    lua_register(L, "tremove", tableRemove);
    lua_register(L, "foreach", tableForeach);
    lua_register(L, "foreachi", tableForeachi);
    lua_register(L, "sort", tableSort);
}

}  // namespace lua4::host
