// The 4.0 table functions of the base library. Indices are kept in doubles so that a
// script's huge `n` cannot overflow them.
#include <algorithm>
#include <cmath>

#include "platform/lua4/libcheck.h"
#include "platform/lua4/number_int.h"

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

bool isIndexIn(lua_State* L, int index, double first, double last) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    double k = lua_tonumber(L, index);
    return k >= first && k <= last && k == std::floor(k);
}

// What the loop t[k + delta] = t[k] over k in [first, last] leaves behind, in the loop's
// order (delta 1: downwards, -1: upwards), touching only the elements the table holds. A
// script's huge `n` or far-off position then costs nothing instead of billions of idle steps.
void shift(lua_State* L, int table, double first, double last, int delta) {
    constexpr double kPlainShift = 1024;  // shorter shifts: the loop itself is cheaper
    if (last - first < kPlainShift) {
        for (double i = 0; i <= last - first; ++i) {
            double k = delta > 0 ? last - i : first + i;
            rawGetAt(L, table, k);
            rawSetAt(L, table, k + delta);
        }
        return;
    }
    lua_newtable(L);  // the moving elements, by old index
    int moving = lua_gettop(L);
    for (lua_pushnil(L); lua_next(L, table); lua_pop(L, 1)) {
        if (!isIndexIn(L, -2, first, last)) continue;
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        lua_rawset(L, moving);
    }
    for (lua_pushnil(L); lua_next(L, table); lua_pop(L, 1)) {
        if (!isIndexIn(L, -2, first + delta, last + delta)) continue;
        lua_pushvalue(L, -2);
        lua_pushnil(L);
        lua_rawset(L, table);  // clearing a present field is allowed while traversing
    }
    for (lua_pushnil(L); lua_next(L, moving); lua_pop(L, 1)) {
        lua_pushnumber(L, lua_tonumber(L, -2) + delta);
        lua_pushvalue(L, -2);
        lua_rawset(L, table);
    }
    lua_pop(L, 1);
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
    if (n >= pos) shift(L, 1, pos, n, 1);
    lua_pushvalue(L, v);
    rawSetAt(L, 1, pos);
    return 0;
}

// tremove(t [, pos])
int tableRemove(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    double n = getn(L, 1);
    double pos = optInt(L, 2, numberToInt(n));
    if (n <= 0) return 0;
    rawGetAt(L, 1, pos);
    if (pos < n) shift(L, 1, pos + 1, n, -1);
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
