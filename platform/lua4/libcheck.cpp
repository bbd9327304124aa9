/*
 * Checks the arguments of library functions and converts them. Each failed check builds its text
 * and goes through argError to raise, which leaves by lua_error, so code after a check can rely on
 * the argument.
 */
#include "platform/lua4/libcheck.h"

#include <cstdio>

#include "platform/lua4/host.h"
#include "platform/lua4/number_int.h"

namespace lua4::host {

void raise(lua_State* L, const char* message) {
    if (message)
        lua_pushstring(L, message);
    else
        lua_pushnil(L);  // an error nobody reports
    lua_error(L);
    __builtin_unreachable();
}

void argError(lua_State* L, int narg, const char* extramsg) {
    lua_Debug ar;
    const char* name = nullptr;
    // Level 0 is the running library function; its name comes from how it was called, so it may be
    // null and then shows as "?".
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar)) name = ar.name;
    char message[200];
    std::snprintf(message, sizeof message, "bad argument #%d to `%.50s' (%.100s)", narg,
                  name ? name : "?", extramsg);
    raise(L, message);
}

static void typeError(lua_State* L, int narg, int expected) {
    char text[50];
    std::snprintf(text, sizeof text, "%.8s expected, got %.8s", lua_typename(L, expected),
                  lua_typename(L, lua_type(L, narg)));
    argError(L, narg, text);
}

void checkType(lua_State* L, int narg, int type) {
    if (lua_type(L, narg) != type) typeError(L, narg, type);
}

// An explicit nil passes; only a missing argument fails.
void checkAny(lua_State* L, int narg) {
    if (lua_type(L, narg) == LUA_TNONE) argError(L, narg, "value expected");
}

// Strings that read as numbers pass too: "12" gives 12.
double checkNumber(lua_State* L, int narg) {
    if (!lua_isnumber(L, narg)) typeError(L, narg, LUA_TNUMBER);
    return lua_tonumber(L, narg);
}

int checkInt(lua_State* L, int narg) { return numberToInt(checkNumber(L, narg)); }

int optInt(lua_State* L, int narg, int def) {
    return lua_isnoneornil(L, narg) ? def : checkInt(L, narg);
}

const char* checkString(lua_State* L, int narg, size_t* len) {
    const char* s = toString(L, narg);
    if (!s) typeError(L, narg, LUA_TSTRING);
    // Read after toString has turned a number into text in place, so the length matches s.
    if (len) *len = lua_objlen(L, narg);
    return s;
}

const char* optString(lua_State* L, int narg, const char* def) {
    return lua_isnoneornil(L, narg) ? def : checkString(L, narg);
}

void formatNumber(double n, char (&out)[32]) { std::snprintf(out, sizeof out, "%.16g", n); }

// `table` must be an absolute index, since the pushes here would shift a negative one. Without n,
// keys 1 and 5 give 5, and an empty table gives 0.
int getn(lua_State* L, int table) {
    lua_pushliteral(L, "n");
    lua_rawget(L, table);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        int n = numberToInt(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    }
    lua_pop(L, 1);
    double max = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) > max) max = lua_tonumber(L, -2);
        lua_pop(L, 1);
    }
    return numberToInt(max);
}

int absIndex(lua_State* L, int index) {
    // With five values on the stack, -1 becomes 5; pseudo-indices such as the registry's pass
    // through unchanged.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

}  // namespace lua4::host
