// The 4.0 base library: printing and conversion, globals and raw access, errors, and running
// further chunks. The table functions are in tablelib.cpp.
#include <cstdio>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/host.h"
#include "platform/lua4/libcheck.h"
#include "platform/lua4/numparse.h"
#include "platform/lua4/report.h"

namespace lua4::host {

void openTableFunctions(lua_State* L);

namespace {

// Looks up the global tostring on each call, so a script's replacement takes effect. The function
// stays on top of the stack between rounds, where it is copied for the next argument. Arguments
// before a failing one have already been written.
int basePrint(lua_State* L) {
    int n = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = toString(L, -1);
        if (!s) raise(L, "`tostring' must return a string to `print'");
        if (i > 1) std::fputs("\t", stdout);
        std::fputs(s, stdout);
        lua_pop(L, 1);
    }
    std::fputs("\n", stdout);
    return 0;
}

int baseToString(lua_State* L) {
    char text[64];
    switch (lua_type(L, 1)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            lua_pushstring(L, toString(L, 1));
            return 1;
        case LUA_TNIL:
            lua_pushliteral(L, "nil");
            return 1;
        case LUA_TTABLE:
            std::snprintf(text, sizeof text, "table: %p", lua_topointer(L, 1));
            break;
        case LUA_TFUNCTION:
            std::snprintf(text, sizeof text, "function: %p", lua_topointer(L, 1));
            break;
        case LUA_TUSERDATA:
        case LUA_TLIGHTUSERDATA:
            std::snprintf(text, sizeof text, "userdata(0): %p", lua_touserdata(L, 1));
            break;
        // argError must not return, or control would run on into the default case.
        case LUA_TNONE:
            argError(L, 1, "value expected");
        default:
            // Lua 4.0 has no booleans, so true prints as "1" and false as "nil".
            lua_pushstring(L, lua_toboolean(L, 1) ? "1" : "nil");
            return 1;
    }
    lua_pushstring(L, text);
    return 1;
}

// Base 10 accepts numbers and numeric strings, while other bases need a string to parse. A missing
// value is an error; one that cannot be converted gives nil.
int baseToNumber(lua_State* L) {
    int base = optInt(L, 2, 10);
    if (base == 10) {
        checkAny(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        const char* s = checkString(L, 1);
        if (base < 2 || base > 36) argError(L, 2, "base out of range");
        double n;
        if (parseUnsigned(s, base, n)) {
            lua_pushnumber(L, n);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int baseType(lua_State* L) {
    checkAny(L, 1);
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

int baseNext(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    // Pads a missing key with nil, which starts the traversal, and drops extra arguments so that
    // the key is on top, where lua_next expects it.
    lua_settop(L, 2);
    // lua_next replaces the key with the next key and its value, or removes it and pushes nothing
    // at the end of the table.
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    return 1;
}

int baseRawGet(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    checkAny(L, 2);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int baseRawSet(lua_State* L) {
    checkType(L, 1, LUA_TTABLE);
    checkAny(L, 2);
    checkAny(L, 3);
    // Key and value must be the top two entries. lua_rawset pops both, which leaves the table on
    // top as the return value.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

int baseGetGlobal(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, checkString(L, 1));
    return 1;
}

int baseSetGlobal(lua_State* L) {
    const char* name = checkString(L, 1);
    checkAny(L, 2);
    // Puts the value on top for lua_setfield. The name stays at index 1, so its characters remain
    // valid during the call.
    lua_settop(L, 2);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    return 0;
}

// A missing message is passed on as null. There is no return statement, so this relies on raise
// not coming back.
int baseError(lua_State* L) { raise(L, optString(L, 1, nullptr)); }

int baseAssert(lua_State* L) {
    checkAny(L, 1);
    // Only nil fails; a false value passes.
    if (lua_isnil(L, 1)) {
        char message[120];
        // The fixed part takes 19 characters and the message at most 90, so with the terminator
        // 110 of the 120 bytes are used.
        std::snprintf(message, sizeof message, "assertion failed!  %.90s", optString(L, 2, ""));
        raise(L, message);
    }
    return 0;
}

int baseCollectGarbage(lua_State* L) {
    int limit = optInt(L, 1, 0);  // in kilobytes, as 4.0's threshold
    // Collects only when memory in use has reached the limit: with 300 KB in use, a limit of 500
    // does nothing, while the default of 0 forces a full collection.
    if (limit <= lua_gc(L, LUA_GCCOUNT, 0)) lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

}  // namespace

// Declared outside the unnamed namespace because they are defined elsewhere; inside it they would
// be different functions, local to this file.
int baseDoFile(lua_State* L);
int baseDoString(lua_State* L);
int baseCall(lua_State* L);

void openBase(lua_State* L) {
    openErrorFunctions(L);
    static const luaL_Reg functions[] = {
        {"print", basePrint},         {"tostring", baseToString},
        {"tonumber", baseToNumber},   {"type", baseType},
        {"next", baseNext},           {"rawget", baseRawGet},
        {"rawset", baseRawSet},       {"getglobal", baseGetGlobal},
        {"setglobal", baseSetGlobal}, {"error", baseError},
        {"assert", baseAssert},       {"collectgarbage", baseCollectGarbage},
        {"dofile", baseDoFile},       {"dostring", baseDoString},
        {"call", baseCall},           {nullptr, nullptr},
    };
    // The null entry ends the loop, so new functions must be added before it.
    for (const luaL_Reg* f = functions; f->name; ++f) lua_register(L, f->name, f->func);
    openTableFunctions(L);
    lua4::openRuntime(L);
}

}  // namespace lua4::host
