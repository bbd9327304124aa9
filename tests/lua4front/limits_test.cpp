// Nesting and literal sizes: refused with a syntax error before any parser runs out of stack,
// and whatever the front end accepts, 5.1 loads, even from inside nested calls.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/front/translate.h"

namespace {

// Builds 4.0 scripts that strain one thing at a time (nesting depth, number of names, literal
// length, line layout) and hands them to lua4::translate. A refusal is judged by its message.
// Accepted code is then loaded by 5.1 in the nesting test, and loaded and run in the line test, in
// a state whose runtime was opened first. The C functions here are called from Lua or through
// lua_call, so they take arguments and give results on the Lua stack.
struct Pattern {
    const char* name;
    const char* open;
    const char* middle;
    const char* core;
    const char* close;  // after each middle
    const char* end;
};

// Repeats middle and close equally often around core: the parentheses row with n = 2 gives x =
// ((1)). Rows with an empty close grow on one side only, as in x = a.b.b.
std::string nested(const Pattern& p, int n) {
    std::string s = p.open;
    for (int i = 0; i < n; ++i) s += p.middle;
    s += p.core;
    for (int i = 0; i < n; ++i) s += p.close;
    return s + p.end;
}

// Loads `code` from inside `depth` nested calls of a C function.
int loadNested(lua_State* L) {
    int depth = static_cast<int>(lua_tonumber(L, 1));
    // Argument 1 is the number of calls still to nest, argument 2 the code, passed down unchanged.
    // 5.1 counts nested C calls and parser levels together, so each call here leaves the parser
    // less room than a load from the top has.
    if (depth > 0) {
        lua_pushcfunction(L, loadNested);
        lua_pushnumber(L, depth - 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
    }
    size_t len = 0;
    const char* code = lua_tolstring(L, 2, &len);
    int status = luaL_loadbuffer(L, code, len, "=nested");
    if (status != 0) return 1;  // the message
    // The loaded chunk stays below this nil and is never run. The caller gets nil for success and
    // a message for failure.
    lua_pushnil(L);
    return 1;
}

TEST(Limits, DeepNestingIsRefusedAndAcceptedDepthsLoadIn51) {
    const Pattern patterns[] = {
        {"parentheses", "x = ", "(", "1", ")", ""},
        {"not_as_value", "x = ", "not ", "1", "", ""},
        {"tables", "x = ", "{", "1", "}", ""},
        {"calls", "x = ", "f(", "1", ")", ""},
        {"fields", "x = a", ".b", "", "", ""},
        {"functions", "", "function f() ", "x = 1", " end", ""},
        {"upvalues", "function f() local a = 1 ", "return function() local a = %a ", "return a", " end",
         " end"},
        {"ifs", "", "if x then ", "y = 1", " end", ""},
        {"power", "x = 2", " ^ 2", "", "", ""},
        {"comparisons", "x = 1", " < 2", "", "", ""},
        {"concat_of_comparisons", "x = ", "(1 < 2) .. (", "1", ")", ""},
        {"or_then_and", "x = a", " or b and c", "", "", ""},
    };
    lua_State* L = luaL_newstate();
    lua4::openRuntime(L);
    for (const Pattern& p : patterns) {
        int accepted = 0;
        std::string deepest;
        // Stops at the first refusal, which leaves accepted and deepest at the last n that worked:
        // a refusal at n = 40 would leave 39 and its code.
        for (int n = 1; n < 300; ++n) {
            lua4::Translation t = lua4::translate(nested(p, n), "file `x'");
            if (!t.ok) {
                EXPECT_NE(t.error.find("chunk has too many syntax levels"), std::string::npos)
                    << p.name << ": " << t.error;
                break;
            }
            accepted = n;
            deepest = t.code;
        }
        EXPECT_GT(accepted, 10) << p.name;
        // 299 is the last n tried, so reaching it would mean the pattern was never refused.
        EXPECT_LT(accepted, 299) << p.name;
        lua_pushcfunction(L, loadNested);
        lua_pushnumber(L, 30);
        lua_pushlstring(L, deepest.data(), deepest.size());
        lua_call(L, 2, 1);
        EXPECT_TRUE(lua_isnil(L, -1)) << p.name << ": " << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_close(L);
}

// 4.0's own limits, with its messages; the counts just under them are fine.
TEST(Limits, LocalsUpvaluesAndAssignmentTargets) {
    // Numbers the items so that their names differ and puts sep before each but the first: two
    // parameters give function f(a0, a1) end.
    auto script = [](const char* head, const char* item, int n, const char* sep, const char* tail) {
        std::string s = head;
        for (int i = 0; i < n; ++i) s += (i ? sep : "") + std::string(item) + std::to_string(i);
        return s + tail;
    };
    struct Limit {
        const char* head;
        const char* item;
        const char* sep;
        const char* tail;
        // The largest count that translates; one more must be refused with message.
        int allowed;
        const char* message;
    } limits[] = {
        {"function f() local ", "a", ", ", " end", 200, "too many local variables (limit=200)"},
        {"function f() return function() return 1", " + %a", "", " end end", 32,
         "too many upvalues (limit=32)"},
        {"", "a", ", ", " = 1", 100, "too many variables in a multiple assignment (limit=100)"},
        {"function f(", "a", ", ", ") end", 100, "too many parameters (limit=100)"},
    };
    for (const Limit& l : limits) {
        std::string ok = script(l.head, l.item, l.allowed, l.sep, l.tail);
        EXPECT_TRUE(lua4::translate(ok, "file `x'").ok) << ok;
        lua4::Translation t = lua4::translate(script(l.head, l.item, l.allowed + 1, l.sep, l.tail), "file `x'");
        ASSERT_FALSE(t.ok) << l.message;
        // Only the text before the first semicolon is compared; without a semicolon, find gives
        // npos and the whole message counts.
        EXPECT_EQ(t.error.substr(0, t.error.find(';')), l.message);
    }
}

// check(n) fails when the translated call does not run on line n of the script.
int checkLine(lua_State* L) {
    lua_Debug ar;
    int want = static_cast<int>(lua_tonumber(L, 1));
    // Level 0 is this C function itself, level 1 the Lua code that called it.
    if (!lua_getstack(L, 1, &ar) || !lua_getinfo(L, "l", &ar) || ar.currentline != want)
        return luaL_error(L, "check(%d) ran on line %d", want, ar.currentline);
    // Handing n back lets check stand inside expressions, as in check(12) > 0.
    lua_pushnumber(L, want);
    return 1;
}

TEST(Lines, EveryLineKeepsItsNumber) {
    // Each check argument must equal the line number at the right. The skipped first line, the
    // long string and the escaped line break are where a translation could gain or lose a line and
    // shift all checks below.
    const char* script =
        "#!first line\n"                                               // 1
        "check(2) x = {\n"                                              // 2
        "  check(3),\n"                                                 // 3
        "  [[\n"                                                        // 4
        "]], check(5); k = check(5) }\n"                                // 5
        "g = 1 function f(a, ...)\n"                                    // 6
        "  local s = 'a\\\n"                                          // 7
        "b' .. check(8) .. %g\n"                                        // 8
        "  return a < check(9), not check(9)\n"                         // 9
        "end\n"                                                         // 10
        "local t = {} for k, v in {check(11)} do\n"                     // 11
        "  t[k] = check(12) > 0 and v or check(12)\n"                   // 12
        "end repeat\n"                                                  // 13
        "until check(14)\n"                                             // 14
        "true = check(15) -- comment --[[\n"                            // 15
        "f(check(16),\n"                                                // 16
        "  check(17))\n";                                               // 17
    lua4::Translation t = lua4::translate(script, "file `x'");
    ASSERT_TRUE(t.ok) << t.error;
    lua_State* L = luaL_newstate();
    lua4::openRuntime(L);
    lua_register(L, "check", checkLine);
    ASSERT_EQ(luaL_loadbuffer(L, t.code.data(), t.code.size(), "=x"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1) << "\n" << t.code;
    lua_close(L);
}

// 2 << 20 makes 2,097,152 letters, yet the message may quote only a short beginning of the token.
TEST(Limits, HugeLiteralIsASyntaxError) {
    std::string s = "x = '" + std::string(2 << 20, 'a') + "'";
    lua4::Translation t = lua4::translate(s, "file `x'");
    ASSERT_FALSE(t.ok);
    EXPECT_EQ(t.error,
              "lexical element too long;\n  last token read: `'aaaaaaaaaaaaaaaaaaaaaaaaaaaaa' at line 1 in "
              "file `x'");
}

}  // namespace
