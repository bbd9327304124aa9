/*
 * Keeps one record of the latest script error, overwritten by each new one. recordScriptError
 * stores the message's first line and takes the place from its arguments, else from the text of a
 * syntax error, else from the Lua stack. scriptPlace walks the stack the same way for callers that
 * only want a position.
 */
#include "platform/lua4/script_errors.h"

#include <cstdio>
#include <cstring>

#include <lua.hpp>

namespace lua4 {

namespace {

ScriptErrorRecord g_last;

// A syntax error says where in its second line: "... at line 3 in file `data/script.lua'".
bool syntaxPlace(const char* text, char* chunk, std::size_t size, int& line) {
    const char* at = std::strstr(text, " at line ");
    // The place must follow the first newline, so " at line " inside the message itself does not
    // count.
    if (!at || !std::strchr(text, '\n') || at < std::strchr(text, '\n')) return false;
    int n = 0, end = 0;
    // %n is not counted in the result and stays unset when " in " does not match, hence the test
    // of `end`.
    if (std::sscanf(at, " at line %d in %n", &n, &end) != 1 || end == 0 || n <= 0) return false;
    std::snprintf(chunk, size, "%.*s", int(std::strcspn(at + end, "\n")), at + end);
    line = n;
    return true;
}

// The innermost Lua function with a current line.
bool callerPlace(lua_State* L, lua_Debug& ar) {
    for (int level = 0; L && lua_getstack(L, level, &ar); ++level)
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0) return true;
    return false;
}

// "file `NAME'" as NAME; other chunk names as they are.
void placeText(const char* chunk, int line, char* out, std::size_t size) {
    std::size_t len = std::strlen(chunk);
    // The prefix is 6 characters and the closing quote 1: "file `a.lua'" has 12, which leaves 5
    // for a.lua.
    if (std::strncmp(chunk, "file `", 6) == 0 && len > 7 && chunk[len - 1] == '\'') {
        chunk += 6;
        len -= 7;
    }
    std::snprintf(out, size, "%.*s line %d", int(len), chunk, line);
}

}  // namespace

const ScriptErrorRecord& lastScriptError() { return g_last; }

void clearScriptError() { g_last = ScriptErrorRecord{}; }

void recordScriptError(lua_State* L, const char* message, const char* chunk, int line) {
    g_last.any = true;
    const char* text = message ? message : "";
    std::size_t len = std::strcspn(text, "\n");
    std::snprintf(g_last.message, sizeof g_last.message, "%.*s", int(len), text);
    g_last.place[0] = '\0';
    lua_Debug ar;
    // Declared out here because `chunk` may point into it until placeText has run.
    char fromText[96];
    if ((!chunk || line <= 0) && syntaxPlace(text, fromText, sizeof fromText, line)) {
        chunk = fromText;
    } else if ((!chunk || line <= 0) && callerPlace(L, ar)) {
        chunk = ar.short_src;
        line = ar.currentline;
    }
    if (!chunk || line <= 0) return;
    placeText(chunk, line, g_last.place, sizeof g_last.place);
}

bool scriptPlace(lua_State* L, int skip, char* out, unsigned size) {
    lua_Debug ar;
    for (int level = 0; L && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
        // Frames without a current line, such as C functions, were passed over above and do not
        // use up `skip`. With skip = 1 the second Lua frame is taken.
        if (skip-- > 0) continue;
        placeText(ar.short_src, ar.currentline, out, size);
        return true;
    }
    return false;
}

}  // namespace lua4
