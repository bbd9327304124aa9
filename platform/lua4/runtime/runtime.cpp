/*
 * Gives translated 4.0 code the operations it calls at run time and caps how deep its calls may
 * nest. openRuntime has pushHelper build a closure for each name in kHelpers, puts them behind the
 * __index of the metatable that booleans share, then opens the tag methods and globals(). The
 * helpers work on their own argument stack, and markHelper records them in a registry table. The
 * depth limit is separate: limitCallDepth installs a count hook that ends in checkCallDepth.
 */
#include "platform/lua4/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <lua.hpp>
#include <string_view>

#include "platform/lua4/helper_names.h"
#include "platform/lua4/runtime/runtime_internal.h"
#include "platform/lua4/helpers.h"

namespace lua4 {

namespace {

bool isStringOrNumber(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// "%.16g" in place, the conversion 4.0 applies in `..`.
void numberToString(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) return;
    // The longest results, such as -1.797693134862316e+308, take 23 characters, so 32 are enough
    // for a double.
    char text[32];
    std::snprintf(text, sizeof text, "%.16g", lua_tonumber(L, i));
    lua_pushstring(L, text);
    lua_replace(L, i);
}

// Entry `k` (from 0) of the names list that translated code passes first.
std::string_view operandName(lua_State* L, int k) {
    size_t len = 0;
    const char* s = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &len) : nullptr;
    if (!s) return {};
    std::string_view names(s, len);
    // Entries are separated by the character 1: with k = 1 the loop drops the first entry and its
    // separator, leaving the second at the front. A list that is too short gives an empty name, as
    // no list does.
    for (; k > 0; --k) {
        size_t sep = names.find('\1');
        if (sep == std::string_view::npos) return {};
        names.remove_prefix(sep + 1);
    }
    return names.substr(0, names.find('\1'));
}

[[noreturn]] void concatError(lua_State* L, int bad) {
    // Operands start at stack index 2, so index 3 is entry 1. The first letter of an entry selects
    // the kind and the rest is the name.
    std::string_view name = operandName(L, bad - 2);
    const char* type = lua_typename(L, lua_type(L, bad));
    const char* kind = name.empty()      ? nullptr
                       : name[0] == 'l' ? "local"
                       : name[0] == 'g' ? "global"
                                        : "field";
    if (kind)
        luaL_error(L, "attempt to concat %s `%s' (a %s value)", kind,
                   std::string(name.substr(1)).c_str(), type);
    luaL_error(L, "attempt to concat a %s value", type);
    std::abort();
}

// The pair at the top as 4.0 joins it: the left operand converts first, then the right; a
// pair that is not two strings goes to a "concat" tag method of either operand.
void concatPair(lua_State* L, int a) {
    int b = a + 1;
    // This happens even when the right operand is a table, so a tag method gets a left number as a
    // string, while a number to the right of a table stays a number.
    numberToString(L, a);
    if (lua_type(L, a) == LUA_TSTRING && isStringOrNumber(L, b)) {
        numberToString(L, b);
        lua_concat(L, 2);
        return;
    }
    // luaL_getmetafield pushes nothing when it fails, so only the method found lies above the
    // pair. The error blames the left operand unless that is a string.
    if (!luaL_getmetafield(L, a, "__concat") && !luaL_getmetafield(L, b, "__concat"))
        concatError(L, lua_type(L, a) == LUA_TSTRING ? b : a);
    lua_pushvalue(L, a);
    lua_pushvalue(L, b);
    lua_call(L, 2, 1);
    lua_replace(L, a);
    lua_settop(L, a);
}

int concat(lua_State* L) {
    int n = lua_gettop(L);
    bool plain = true;
    for (int i = 2; i <= n && plain; ++i) plain = isStringOrNumber(L, i);
    if (plain) {
        for (int i = 2; i <= n; ++i) numberToString(L, i);
        lua_concat(L, n - 1);
        return 1;
    }
    // With n = 4 the pairs are (3, 4), then (2, 3). Each join leaves its result in the lower slot,
    // so the last one ends at index 2 as the top.
    for (int top = n; top > 2; --top) concatPair(L, top - 1);
    return 1;
}

int forNext(lua_State* L) {
    // lua_next takes the key from the top, so nothing may lie above it. Returning no values makes
    // the loop's key nil, which ends the loop.
    lua_settop(L, 2);
    if (lua_next(L, 1)) return 2;
    return 0;
}

int forIn(lua_State* L) {
    if (!lua_istable(L, 1)) luaL_error(L, "`for' table must be a table");
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushnil(L);
    return 3;
}

int pack(lua_State* L) {
    int n = lua_gettop(L);
    lua_createtable(L, n, 1);
    lua_insert(L, 1);
    // The last argument is on top, so counting down pops each one into its own index. For the
    // arguments 7, nil the table has only t[1], yet n is 2.
    for (int i = n; i >= 1; --i) lua_rawseti(L, 1, i);
    lua_pushnumber(L, n);
    lua_setfield(L, 1, "n");
    return 1;
}

// The environment of the Lua function that called the helper.
void pushCallerEnvironment(lua_State* L) {
    lua_Debug ar;
    // Level 0 is the running helper and level 1 its caller.
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "f", &ar)) {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
}

int getGlobal(lua_State* L) {
    pushCallerEnvironment(L);
    lua_pushvalue(L, 1);
    // This access is not raw, so an undefined name still reaches the table's __index.
    lua_gettable(L, -2);
    return 1;
}

int setGlobal(lua_State* L) {
    // A missing value becomes nil. The table then goes below name and value, the order
    // lua_settable needs.
    lua_settop(L, 2);
    pushCallerEnvironment(L);
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

int method(lua_State* L) {
    int n = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    // From obj, name, x the stack becomes f, obj, name, x and then f, obj, x, so n - 1 arguments
    // go to the call.
    lua_insert(L, 1);
    lua_remove(L, 3);
    lua_call(L, n - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int pass(lua_State* L) { return lua_gettop(L); }

// Looked at every kDepthCheckInstructions instructions: a call takes a few, so the depth at
// which recursion stops is kMaxCallDepth and a few hundred more at most (4.0's stack of 1024 slots
// holds some hundreds of frames).
constexpr int kDepthCheckInstructions = 1000;

void depthHook(lua_State* L, lua_Debug*) { checkCallDepth(L); }

// A name that matches no branch gets method, so a new kind of helper needs its own branch here.
void pushHelper(lua_State* L, const char* field) {
    std::string_view f(field);
    if (f == "concat") lua_pushcfunction(L, concat);
    else if (f == "forin") {
        // The loop calls the iterator directly, outside forIn, so it needs a mark of its own.
        lua_pushcfunction(L, forNext);
        runtime::markHelper(L, -1);
        lua_pushcclosure(L, forIn, 1);
    } else if (f == "pack") lua_pushcfunction(L, pack);
    else if (f == "getglobal") lua_pushcfunction(L, getGlobal);
    else if (f == "setglobal") lua_pushcfunction(L, setGlobal);
    else if (f == "pow") lua_pushcfunction(L, runtime::power);
    else if (f == "pass") lua_pushcfunction(L, pass);
    else lua_pushcfunction(L, method);
    runtime::markHelper(L, -1);
}

}  // namespace

namespace runtime {

void markHelper(lua_State* L, int index) {
    // The pushes below would shift a relative index, so it is made absolute first. A negative
    // index must therefore be a stack position, not a pseudo-index.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_getfield(L, LUA_REGISTRYINDEX, kHelperRegistryKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // Weak keys keep the marks from holding a function alive after its last other use.
        lua_newtable(L);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kHelperRegistryKey);
    }
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace runtime

void checkCallDepth(lua_State* L) {
    lua_Debug ar;
    // The level exists only when more than kMaxCallDepth calls are active.
    if (!lua_getstack(L, kMaxCallDepth, &ar)) return;
    lua_pushliteral(L, "stack overflow");
    lua_error(L);
}

void limitCallDepth(lua_State* L) { lua_sethook(L, depthHook, LUA_MASKCOUNT, kDepthCheckInstructions); }

void openRuntime(lua_State* L) {
    if (runtime::isOpen(L)) return;
    lua_newtable(L);  // the boolean metatable
    lua_newtable(L);  // its __index: the helpers
    for (const HelperName& h : kHelpers) {
        pushHelper(L, h.field);
        lua_setfield(L, -2, h.field);
    }
    lua_pushcfunction(L, runtime::noteCallSite);
    lua_setfield(L, -2, "site");
    lua_setfield(L, -2, "__index");
    // A metatable set on one boolean serves the whole type, so a temporary true is enough to
    // install it.
    lua_pushboolean(L, 1);
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    runtime::openTags(L);
    runtime::openGlobals(L);
}

}  // namespace lua4
