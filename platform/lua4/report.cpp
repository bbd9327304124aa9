#include "platform/lua4/report.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/page.h"
#endif

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/lua4/helpers.h"
#include "platform/lua4/host.h"
#include "platform/lua4/libcheck.h"
#include "platform/lua4/reword.h"
#include "platform/lua4/script_errors.h"

namespace lua4::host {

namespace {

// Where an error arose, as the base _ERRORMESSAGE shows it: line 0 means no line.
struct Position {
    int line;
    char chunk[LUA_IDSIZE];
};

const char kPositionKey[] = "lua4.errorposition";
const char kHandlerFailed = 0;  // its address marks an error inside _ERRORMESSAGE

Position* positionSlot(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kPositionKey);
    auto* slot = static_cast<Position*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return slot;
}

bool frameAt(lua_State* L, int level, lua_Debug& ar) {
    return lua_getstack(L, level, &ar) && lua_getinfo(L, "Sl", &ar);
}

bool isLuaFrame(const lua_Debug& ar) { return ar.what[0] == 'L' || ar.what[0] == 'm'; }

// 5.1 puts "CHUNK:LINE: " before the messages of its virtual machine and of luaL_error.
bool stripPosition(std::string_view& message, const lua_Debug& ar) {
    char prefix[LUA_IDSIZE + 24];
    int n = std::snprintf(prefix, sizeof prefix, "%s:%d: ", ar.short_src, ar.currentline);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof prefix) return false;
    if (message.substr(0, n) != std::string_view(prefix, n)) return false;
    message.remove_prefix(n);
    return true;
}

void setPosition(Position& pos, const lua_Debug& ar) {
    pos.line = ar.currentline > 0 ? ar.currentline : 0;
    std::snprintf(pos.chunk, sizeof pos.chunk, "%s", ar.short_src);
}

bool isHelperFrame(lua_State* L, lua_Debug& ar) {
    lua_getfield(L, LUA_REGISTRYINDEX, kHelperRegistryKey);
    if (!lua_istable(L, -1) || !lua_getinfo(L, "f", &ar)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawget(L, -2);
    bool helper = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return helper;
}

// Level 1 is the function that raised the error (level 0 is the handler), after skipping the
// front end's helpers. An error of Lua code shows its line. One raised by a C function shows
// none, as in 4.0; when it names its Lua caller in 5.1's way (luaL_error), that prefix goes.
bool locate(lua_State* L, std::string_view& message, Position& pos) {
    lua_Debug ar;
    int level = 1;
    bool skipped = false;
    for (; frameAt(L, level, ar) && isHelperFrame(L, ar); ++level) {
        skipped = true;
        if (isLuaFrame(ar)) stripPosition(message, ar);
    }
    if (!frameAt(L, level, ar)) return skipped;
    if (isLuaFrame(ar)) {
        setPosition(pos, ar);
        stripPosition(message, ar);
        return true;
    }
    if (skipped) return true;
    return frameAt(L, level + 1, ar) && isLuaFrame(ar) && stripPosition(message, ar);
}

// Calls _ERRORMESSAGE(message) with `pos` available to the base handler. False when the
// handler itself failed.
bool callErrorMessage(lua_State* L, int message, const Position& pos) {
    lua_pushliteral(L, "_ERRORMESSAGE");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return true;
    }
    lua_pushvalue(L, message);
    Position* slot = positionSlot(L);
    Position saved = *slot;
    *slot = pos;
    int status = lua_pcall(L, 1, 0, 0);
    *slot = saved;
    if (status != 0) lua_pop(L, 1);
    return status == 0;
}

bool calledFromHandler(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, 1, &ar) || !lua_getinfo(L, "f", &ar)) return false;
    bool handler = lua_tocfunction(L, -1) == messageHandler;
    lua_pop(L, 1);
    return handler;
}

// The position 4.0's handler shows: its caller's current line, or, when the caller is our
// message handler, the position that handler found.
Position callerPosition(lua_State* L) {
    Position pos{};
    if (calledFromHandler(L)) return *positionSlot(L);
    lua_Debug ar;
    if (frameAt(L, 1, ar) && isLuaFrame(ar)) setPosition(pos, ar);
    return pos;
}

int baseErrorMessage(lua_State* L) {
    checkType(L, 1, LUA_TSTRING);
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    if (!lua_isfunction(L, -1)) return 0;  // no _ALERT: nothing to report with
    Position pos = callerPosition(L);
    recordScriptError(L, lua_tostring(L, 1), pos.chunk, pos.line);
    lua_pushliteral(L, "error: ");
    lua_pushvalue(L, 1);
    if (pos.line > 0)
        lua_pushfstring(L, "\n  <%s: line %d>\n", pos.chunk, pos.line);
    else
        lua_pushliteral(L, "\n");
    lua_concat(L, 3);
    lua_call(L, 1, 0);
    return 0;
}

int baseAlert(lua_State* L) {
    const char* text = checkString(L, 1);
    std::fflush(stdout);  // so that reports and printed lines keep their order in one stream
    std::fputs(text, stderr);
#ifdef __EMSCRIPTEN__
    web::showMessage("", text);  // the page shows it too: its viewer has no terminal
#endif
    return 0;
}

}  // namespace

void openReporting(lua_State* L) {
    auto* slot = static_cast<Position*>(lua_newuserdata(L, sizeof(Position)));
    *slot = Position{};
    lua_setfield(L, LUA_REGISTRYINDEX, kPositionKey);
    lua_newtable(L);  // the helpers, with weak keys
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kHelperRegistryKey);
}

void openErrorFunctions(lua_State* L) {
    lua_register(L, "_ERRORMESSAGE", baseErrorMessage);
    lua_register(L, "_ALERT", baseAlert);
}

int messageHandler(lua_State* L) {
    if (lua_isnil(L, 1) || isHandlerFailure(L, 1)) {
        lua_settop(L, 1);
        return 1;
    }
    bool isText = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER;
    const char* text = isText ? toString(L, 1) : "(error object is not a string)";
    size_t len = isText ? lua_objlen(L, 1) : std::strlen(text);
    std::string_view message(text, len);
    Position pos{};
    bool fromVm = locate(L, message, pos);
    if (message == "stack overflow" || message == "C stack overflow") {
        // 5.1 runs out of call records or of nested C calls; 4.0 finds its stack full on
        // entering a function, before it has a current line.
        message = "stack overflow";
        pos = Position{};
    }
    pushReworded(L, message, fromVm);
    if (!callErrorMessage(L, lua_gettop(L), pos))
        lua_pushlightuserdata(L, const_cast<char*>(&kHandlerFailed));
    return 1;
}

bool isHandlerFailure(lua_State* L, int index) {
    return lua_touserdata(L, index) == &kHandlerFailed;
}

void reportMessage(lua_State* L, const char* message) {
    lua_pushstring(L, message);
    callErrorMessage(L, lua_gettop(L), Position{});
    lua_pop(L, 1);
}

}  // namespace lua4::host
