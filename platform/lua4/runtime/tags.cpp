// 4.0's tags and tag methods on 5.1 metatables.
//
// Every tag made by newtag owns one metatable; settag gives a table that metatable, and
// settagmethod fills in the metamethods that carry the event. The nil tag's "getglobal" and
// "setglobal" become __index and __newindex of the table of globals, which run just when a
// global is undefined, which is when 4.0 uses the nil tag's methods.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "platform/lua4/number_int.h"
#include "platform/lua4/runtime/runtime_internal.h"

namespace lua4::runtime {

[[noreturn]] void argError(lua_State* L, int narg, const char* fname, const char* what) {
    luaL_error(L, "bad argument #%d to `%s' (%s)", narg, fname, what);
    std::abort();  // not reached: luaL_error does not return
}

namespace {

enum BuiltinTag { TagUserdata = 0, TagNil = 1, TagNumber = 2, TagString = 3, TagTable = 4,
                  TagFunction = 5, FirstUserTag = 6 };

constexpr const char* kEvents[] = {"gettable", "settable", "index",  "getglobal", "setglobal",
                                   "add",      "sub",      "mul",    "div",       "pow",
                                   "unm",      "lt",       "concat", "gc",        "function"};

const char kTagsKey[] = "lua4.tags";          // [tag] = methods, .last, .meta[tag] = metatable
const char kGlobalsMetaKey[] = "lua4.globalsmeta";
const char kTagField = 0;                     // its address keys a metatable's tag

void pushRegistry(lua_State* L, const char* key) { lua_getfield(L, LUA_REGISTRYINDEX, key); }

int lastTag(lua_State* L) {
    pushRegistry(L, kTagsKey);
    lua_getfield(L, -1, "last");
    int last = numberToInt(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return last;
}

void checkType(lua_State* L, int narg, int type, const char* fname) {
    if (lua_type(L, narg) == type) return;
    lua_pushfstring(L, "%s expected, got %s", lua_typename(L, type),
                    lua_type(L, narg) == LUA_TNONE ? "no value" : luaL_typename(L, narg));
    argError(L, narg, fname, lua_tostring(L, -1));
}

int checkTag(lua_State* L, int narg, const char* fname) {
    checkType(L, narg, LUA_TNUMBER, fname);
    int tag = numberToInt(lua_tonumber(L, narg));
    if (tag < 0 || tag > lastTag(L)) luaL_error(L, "%d is not a valid tag", tag);
    return tag;
}

const char* checkEvent(lua_State* L, int narg, const char* fname) {
    checkType(L, narg, LUA_TSTRING, fname);
    const char* e = lua_tostring(L, narg);
    for (const char* name : kEvents)
        if (std::strcmp(name, e) == 0) return name;
    luaL_error(L, "`%s' is not a valid event name", e);
    return nullptr;
}

int tagOf(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TNUMBER: return TagNumber;
        case LUA_TSTRING: return TagString;
        case LUA_TFUNCTION: return TagFunction;
        case LUA_TUSERDATA: case LUA_TLIGHTUSERDATA: return TagUserdata;
        case LUA_TTABLE: break;
        default: return TagNil;
    }
    if (!lua_getmetatable(L, i)) return TagTable;
    lua_pushlightuserdata(L, const_cast<char*>(&kTagField));
    lua_rawget(L, -2);
    int tag = lua_isnumber(L, -1) ? numberToInt(lua_tonumber(L, -1)) : TagTable;
    lua_pop(L, 2);
    return tag;
}

int getGlobalAdapter(lua_State* L) {  // __index(globals, name) -> method(name, nil)
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_call(L, 2, 1);
    return 1;
}

int setGlobalAdapter(lua_State* L) {  // __newindex(globals, name, v) -> method(name, nil, v)
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
}

// Pushes the method of `tag` for `event` (nil when none).
void pushMethod(lua_State* L, int tag, const char* event) {
    pushRegistry(L, kTagsKey);
    lua_rawgeti(L, -1, tag);
    lua_getfield(L, -1, event);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

const char kDispatchKey[] = "lua4.dispatch";  // [event] = the shared metamethod
constexpr const char* kOperatorEvents[] = {"add", "sub", "mul", "div", "pow", "unm", "lt", "concat"};

// The one metamethod of an operator event for every tag, so that 5.1 (which wants both
// operands' methods to be the same for `<`) accepts tables of different tags. It picks the
// method as 4.0 does, the first operand's tag first, and passes the event's name; "unm" gets
// nil for its second operand.
int eventDispatcher(lua_State* L) {
    const char* event = lua_tostring(L, lua_upvalueindex(1));
    lua_settop(L, 2);
    if (lua_toboolean(L, lua_upvalueindex(2))) {
        lua_pushnil(L);
        lua_replace(L, 2);
    }
    pushMethod(L, tagOf(L, 1), event);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushMethod(L, tagOf(L, 2), event);
    }
    if (lua_isnil(L, -1))
        luaL_error(L, "attempt to perform arithmetic on a %s value", luaL_typename(L, 1));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 3, 1);
    return 1;
}

void openDispatchers(lua_State* L) {
    lua_newtable(L);
    for (const char* event : kOperatorEvents) {
        lua_pushstring(L, event);
        lua_pushboolean(L, std::strcmp(event, "unm") == 0);
        lua_pushcclosure(L, eventDispatcher, 2);
        markHelper(L, -1);
        lua_setfield(L, -2, event);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kDispatchKey);
}

// Sets field `meta` of the table on top to the method, through an adapter when wanted.
void setMeta(lua_State* L, const char* meta, int tag, const char* event, lua_CFunction adapter) {
    pushMethod(L, tag, event);
    if (!lua_isnil(L, -1) && adapter) {
        lua_pushcclosure(L, adapter, 1);
        markHelper(L, -1);
    }
    lua_setfield(L, -2, meta);
}

void applyGlobalsMeta(lua_State* L) {
    pushRegistry(L, kGlobalsMetaKey);
    setMeta(L, "__index", TagNil, "getglobal", getGlobalAdapter);
    setMeta(L, "__newindex", TagNil, "setglobal", setGlobalAdapter);
    if (!lua_getmetatable(L, LUA_GLOBALSINDEX)) lua_setmetatable(L, LUA_GLOBALSINDEX);
    else lua_pop(L, 2);
}

void applyUserTag(lua_State* L, int tag, const char* event) {
    pushRegistry(L, kTagsKey);
    lua_getfield(L, -1, "meta");
    lua_rawgeti(L, -1, tag);
    std::string_view e(event);
    if (e == "index" || e == "gettable") {
        pushMethod(L, tag, "gettable");
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            pushMethod(L, tag, "index");
        }
        lua_setfield(L, -2, "__index");
    } else if (e == "settable") {
        setMeta(L, "__newindex", tag, event, nullptr);
    } else if (e == "function") {
        setMeta(L, "__call", tag, event, nullptr);
    } else if (e != "gc" && e != "getglobal" && e != "setglobal") {
        std::string meta = "__" + std::string(e);
        pushMethod(L, tag, event);
        bool set = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (set) {
            pushRegistry(L, kDispatchKey);
            lua_getfield(L, -1, event);
            lua_replace(L, -2);
        } else {
            lua_pushnil(L);
        }
        lua_setfield(L, -2, meta.c_str());
    }
    lua_pop(L, 3);
}

// Tags whose values take their methods from a metatable: user tags, and the types that 5.1
// gives one metatable each (tables and userdata get theirs one by one).
bool hasMetatable(int tag) {
    return tag >= FirstUserTag || tag == TagNil || tag == TagNumber || tag == TagString ||
           tag == TagFunction;
}

void apply(lua_State* L, int tag, const char* event) {
    if (hasMetatable(tag)) applyUserTag(L, tag, event);
    if (tag == TagNil && (std::strcmp(event, "getglobal") == 0 || std::strcmp(event, "setglobal") == 0))
        applyGlobalsMeta(L);
}

int newtag(lua_State* L) {
    int tag = lastTag(L) + 1;
    pushRegistry(L, kTagsKey);
    lua_pushnumber(L, tag);
    lua_setfield(L, -2, "last");
    lua_newtable(L);
    lua_rawseti(L, -2, tag);
    lua_getfield(L, -1, "meta");
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kTagField));
    lua_pushnumber(L, tag);
    lua_rawset(L, -3);
    lua_rawseti(L, -2, tag);
    lua_pop(L, 2);
    lua_pushnumber(L, tag);
    return 1;
}

int tag(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushnumber(L, tagOf(L, 1));
    return 1;
}

int settag(lua_State* L) {
    checkType(L, 1, LUA_TTABLE, "settag");
    int tag = checkTag(L, 2, "settag");
    lua_settop(L, 1);
    if (tag == TagTable) {
        lua_pushnil(L);
    } else if (tag >= FirstUserTag) {
        pushRegistry(L, kTagsKey);
        lua_getfield(L, -1, "meta");
        lua_rawgeti(L, -1, tag);
        lua_replace(L, 2);
        lua_settop(L, 2);
    } else {
        luaL_error(L, "%d is not a valid tag for a table", tag);
    }
    lua_setmetatable(L, 1);
    return 1;
}

int settagmethod(lua_State* L) {
    int tag = checkTag(L, 1, "settagmethod");
    const char* event = checkEvent(L, 2, "settagmethod");
    if (!lua_isnil(L, 3) && !lua_isfunction(L, 3))
        argError(L, 3, "settagmethod", "function or nil expected");
    lua_settop(L, 3);
    pushMethod(L, tag, event);  // the old one, returned
    pushRegistry(L, kTagsKey);
    lua_rawgeti(L, -1, tag);
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, event);
    lua_pop(L, 2);
    apply(L, tag, event);
    return 1;
}

int gettagmethod(lua_State* L) {
    int tag = checkTag(L, 1, "gettagmethod");
    pushMethod(L, tag, checkEvent(L, 2, "gettagmethod"));
    return 1;
}

int copytagmethods(lua_State* L) {
    int to = checkTag(L, 1, "copytagmethods");
    int from = checkTag(L, 2, "copytagmethods");
    for (const char* event : kEvents) {
        pushRegistry(L, kTagsKey);
        lua_rawgeti(L, -1, to);
        pushMethod(L, from, event);
        lua_setfield(L, -2, event);
        lua_pop(L, 2);
        apply(L, to, event);
    }
    lua_pushnumber(L, to);
    return 1;
}

// nil, numbers, strings and functions share one metatable per type, which their tag's
// methods fill in as a user tag's do.
void openTypeMetatables(lua_State* L) {
    pushRegistry(L, kTagsKey);
    lua_getfield(L, -1, "meta");
    for (int tag : {TagNil, TagNumber, TagString, TagFunction}) {
        switch (tag) {
            case TagNil: lua_pushnil(L); break;
            case TagNumber: lua_pushnumber(L, 0); break;
            case TagString: lua_pushliteral(L, ""); break;
            default: lua_pushcfunction(L, newtag); break;
        }
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -4, tag);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

}  // namespace

void moveGlobalsMeta(lua_State* L, int oldTable, int newTable) {
    pushRegistry(L, kGlobalsMetaKey);
    if (lua_getmetatable(L, oldTable)) {
        if (lua_rawequal(L, -1, -2)) {
            lua_pushnil(L);
            lua_setmetatable(L, oldTable);
        }
        lua_pop(L, 1);
    }
    if (!lua_getmetatable(L, newTable)) lua_setmetatable(L, newTable);
    else lua_pop(L, 2);
}

bool isOpen(lua_State* L) {
    pushRegistry(L, kTagsKey);
    bool open = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return open;
}

int power(lua_State* L) {
    lua_settop(L, 2);
    for (int tag : {tagOf(L, 1), tagOf(L, 2), static_cast<int>(TagUserdata)}) {
        pushMethod(L, tag, "pow");
        if (!lua_isnil(L, -1)) break;
        lua_pop(L, 1);
    }
    if (lua_gettop(L) == 2) luaL_error(L, "undefined operation");
    lua_insert(L, 1);
    lua_pushliteral(L, "pow");
    lua_call(L, 3, 1);
    return 1;
}

}  // namespace lua4::runtime

namespace lua4 {

void setTagMethod(lua_State* L, int tag, const char* event) {
    runtime::pushRegistry(L, runtime::kTagsKey);
    lua_rawgeti(L, -1, tag);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, event);
    lua_pop(L, 3);
    runtime::apply(L, tag, event);
}

}  // namespace lua4

namespace lua4::runtime {

void openTags(lua_State* L) {
    lua_newtable(L);
    for (int t = 0; t < FirstUserTag; ++t) {
        lua_newtable(L);
        lua_rawseti(L, -2, t);
    }
    lua_pushnumber(L, FirstUserTag - 1);
    lua_setfield(L, -2, "last");
    lua_newtable(L);
    lua_setfield(L, -2, "meta");
    lua_setfield(L, LUA_REGISTRYINDEX, kTagsKey);
    openTypeMetatables(L);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kGlobalsMetaKey);
    openDispatchers(L);
    const luaL_Reg functions[] = {{"newtag", newtag},           {"tag", tag},
                                  {"settag", settag},           {"settagmethod", settagmethod},
                                  {"gettagmethod", gettagmethod}, {"copytagmethods", copytagmethods}};
    for (const luaL_Reg& f : functions) lua_register(L, f.name, f.func);
}

}  // namespace lua4::runtime
