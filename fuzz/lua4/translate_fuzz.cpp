// Any input either gets one of 4.0's syntax errors or becomes 5.1 code with the same lines that 5.1
// loads; the code then runs for a bounded number of instructions in bounded memory.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/front/translate.h"

namespace {

struct Budget {
    size_t used = 0;
    size_t limit = 64u << 20;
};

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* b = static_cast<Budget*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        b->used -= osize;
        return nullptr;
    }
    if (nsize > osize && b->used + (nsize - osize) > b->limit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p) b->used = b->used - osize + nsize;
    return p;
}

int steps = 0;
void countHook(lua_State* L, lua_Debug*) {
    if (++steps > 200) luaL_error(L, "instruction budget spent");
}

// 5.1 may still refuse code that exceeds one of its size limits, as 4.0 would have.
bool isSizeLimit(const char* message) {
    for (const char* m : {"too many", "too complex", "overflow", "too long", "not enough memory"})
        if (std::strstr(message, m)) return true;
    return false;
}

// A syntax error reads "MESSAGE;\n  last token read: `TOKEN' at line N in CHUNK", with one of
// 4.0's messages: a fixed text, "`X' expected", "`X' expected (to close `Y' at line N)" or a
// "too many ... (limit=N)".
bool is40SyntaxError(const std::string& error) {
    size_t end = error.find(";\n  last token read: `");
    if (end == std::string::npos) return false;
    std::string m = error.substr(0, end);
    static const char* const kFixed[] = {
        "<expression> expected", "<statement> expected", "<name> expected", "<eof> expected",
        "<name> or `...' expected", "<name> or `[' expected", "`=' or `,' expected",
        "function arguments expected", "syntax error", "invalid constructor syntax", "no loop to break",
        "unfinished string", "unfinished long string", "malformed number",
        "ambiguous syntax (decimal point x string concatenation)", "escape sequence too large",
        "unexpected `$' (pragmas are no longer supported)", "invalid control char",
        "lexical element too long", "cannot access a variable in outer scope",
        "cannot access upvalue in main", "upvalue must be global or local to immediately outer scope",
        "chunk has too many syntax levels"};
    for (const char* f : kFixed)
        if (m == f) return true;
    if (m.rfind("too many ", 0) == 0 && m.find(" (limit=") != std::string::npos && m.back() == ')') return true;
    if (m.size() < 12 || m[0] != '`') return false;
    size_t close = m.find("' expected");
    if (close == std::string::npos || close < 2) return false;
    std::string rest = m.substr(close + 10);
    return rest.empty() || (rest.rfind(" (to close `", 0) == 0 && rest.find("' at line ") != std::string::npos &&
                            rest.back() == ')');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    lua4::Translation t = lua4::translate(source, "file `fuzz.lua'");
    if (!t.ok) {
        if (!is40SyntaxError(t.error)) {
            std::fprintf(stderr, "not a 4.0 syntax error: %s\n", t.error.c_str());
            std::abort();
        }
        return 0;
    }
    // Every line keeps its number: the code has exactly the source's line breaks.
    if (std::count(t.code.begin(), t.code.end(), '\n') != std::count(source.begin(), source.end(), '\n'))
        std::abort();
    Budget budget;
    lua_State* L = lua_newstate(limitedAlloc, &budget);
    if (!L) return 0;
    lua4::openRuntime(L);
    int status = luaL_loadbuffer(L, t.code.data(), t.code.size(), "=fuzz");
    if (status == LUA_ERRSYNTAX && !isSizeLimit(lua_tostring(L, -1))) {
        std::fprintf(stderr, "5.1 refused the translation: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    if (status == 0) {
        steps = 0;
        lua_sethook(L, countHook, LUA_MASKCOUNT, 100);
        lua_pcall(L, 0, 0, 0);
    }
    lua_close(L);
    return 0;
}
