// How errors reach standard error: 4.0's wording and quotes, the line of Lua code, none for
// errors raised by C functions, and scripts that replace _ERRORMESSAGE or _ALERT.
#include <functional>

#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// A class of its own gives these cases their own suite name; running and comparing come from the
// shared fixture.
class ErrorScripts : public ScriptTable {};

const Case kErrors[] = {
    {"call_of_undefined_global", "x = 1\nfoo()\n", "",
     "error: attempt to call global `foo' (a nil value)\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"arithmetic_on_local", "local x\n\nlocal y = x + 1", "",
     "error: attempt to perform arithmetic on local `x' (a nil value)\n"
     "  <file `data/script.lua': line 3>\n",
     LUA_ERRRUN},
    {"index_of_missing_field", "t = {}\nprint(t.y.z)", "",
     "error: attempt to index field `y' (a nil value)\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"concat_of_nil_local", "local s\nprint('a' .. s)", "",
     "error: attempt to concat local `s' (a nil value)\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"compare_number_with_nil", "\nif 1 < nil then end", "",
     "error: attempt to compare number with nil\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"compare_two_tables", "if {} < {} then end", "",
     "error: attempt to compare two table values\n  <file `data/script.lua': line 1>\n",
     LUA_ERRRUN},
    {"method_is_a_field_to_4_0", "t = {}\nt:m()", "",
     "error: attempt to call field `m' (a nil value)\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"unnamed_value", "t = {}\nt[1]()", "",
     "error: attempt to call a nil value\n  <file `data/script.lua': line 2>\n", LUA_ERRRUN},
    {"error_in_a_function_shows_its_own_line",
     "function f(t)\n  return t.x\nend\nf(nil)", "",
     "error: attempt to index local `t' (a nil value)\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"error_function_gives_no_line", "\nerror('stop here')", "", "error: stop here\n",
     LUA_ERRRUN},
    {"library_argument_error_gives_no_line", "\n\ngetn(3)", "",
     "error: bad argument #1 to `getn' (table expected, got number)\n", LUA_ERRRUN},
    {"errors_in_sort_comparator_show_its_line",
     "sort({1, 2}, function(a, b)\n  return a.x\nend)", "",
     "error: attempt to index local `a' (a number value)\n  <file `data/script.lua': line 2>\n",
     LUA_ERRRUN},
    {"user_message_keeps_its_quotes", "error(\"it's 'quoted'\")", "",
     "error: it's 'quoted'\n", LUA_ERRRUN},
    {"errormessage_replaced", "_ERRORMESSAGE = function(m) print('em: ' .. m) end\nlocal t\nt.x = 1",
     "em: attempt to index local `t' (a nil value)\n", "", LUA_ERRRUN},
    {"alert_replaced", "_ALERT = function(s) print('alert: ' .. s) end\nfoo()",
     "alert: error: attempt to call global `foo' (a nil value)\n  <file `data/script.lua': line 2>\n\n",
     "", LUA_ERRRUN},
    {"errormessage_removed_is_silent", "_ERRORMESSAGE = nil error('x')", "", "", LUA_ERRRUN},
    {"alert_removed_is_silent", "_ALERT = nil error('x')", "", "", LUA_ERRRUN},
    {"failing_errormessage", "_ERRORMESSAGE = function(m) error('again') end error('x')", "", "",
     LUA_ERRERR},
    {"base_errormessage_called_directly_shows_caller_line", "\n_ERRORMESSAGE('direct')", "",
     "error: direct\n  <file `data/script.lua': line 2>\n"},
    {"errormessage_wrapper_keeps_working",
     "old = _ERRORMESSAGE\n_ERRORMESSAGE = function(m) print('seen') old(m) end\nerror('x')",
     "seen\n", "error: x\n  <file `data/script.lua': line 2>\n", LUA_ERRRUN},
    {"syntax_error_from_the_parser", "x = 1\ny = = 2", "",
     "error: <expression> expected;\n  last token read: `=' at line 2 in file `data/script.lua'\n",
     LUA_ERRSYNTAX},
    {"precompiled_chunks_are_refused", "\033Lua", "", "error: cannot run pre-compiled code\n",
     LUA_ERRSYNTAX},
};

// Output and status are both compared, because several rows are silent and differ from success
// only in their code, such as LUA_ERRERR when the handler itself fails.
TEST_P(ErrorScripts, ErrorOutput) { expect(GetParam()); }
// The row's name completes the test name, so it must be unique here and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Errors, ErrorScripts, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A script function of the host refuses its arguments: the message alone, no line.
int loadtexture(lua_State* L) {
    // lua_error does not return to this function, so the return below is reached only with exactly
    // one argument. The test passes two.
    if (lua_gettop(L) != 1) lua_error(L, "Bad params for loadtexture");
    return 0;
}

TEST_F(HostTest, ScriptFunctionErrorPrintsOnlyItsMessageAndStopsTheScript) {
    lua_register(L, "loadtexture", loadtexture);
    Output o = run("print('before')\nloadtexture('a', 'b')\nprint('after')\n");
    EXPECT_EQ(o.status, LUA_ERRRUN);
    // The text printed before the error is kept, and the missing 'after' shows that the script
    // went no further.
    EXPECT_EQ(o.out, "before\n");
    EXPECT_EQ(o.err, "error: Bad params for loadtexture\n");
}

TEST_F(HostTest, ChunkNamesAsShown) {
    // This local type hides the shared Case, because these rows start their chunks in different
    // ways and need a callable instead of a script. The lengths given to lua_dobuffer, 6 and 5,
    // leave out the terminating zero. A string chunk is named by its own text: it stops at the
    // first line break, so "x = 1\nfoo()" shows as x = 1..., and the long one keeps 43 characters
    // before the dots.
    struct Case {
        const char* what;
        std::function<int()> run;
        const char* err;
    } cases[] = {
        {"buffer named as the player names it",
         [&] { return lua_dobuffer(L, "\nfoo()", 6, "script.lua"); },
         "error: attempt to call global `foo' (a nil value)\n  <file `script.lua': line 2>\n"},
        {"string run by the API", [&] { return lua_dostring(L, "foo()"); },
         "error: attempt to call global `foo' (a nil value)\n  <string \"foo()\": line 1>\n"},
        {"string cut at its first line", [&] { return lua_dostring(L, "x = 1\nfoo()"); },
         "error: attempt to call global `foo' (a nil value)\n  <string \"x = 1...\": line 2>\n"},
        {"long file name keeps its end",
         [&] {
             // The name has 5 + 50 + 15 = 70 characters. The last 47 are shown after three dots:
             // 32 times the letter d and the 15 of /the_script.lua. The string lives until the run
             // has returned, so the pointer passed on stays valid.
             std::string name = "data/" + std::string(50, 'd') + "/the_script.lua";
             return lua_dobuffer(L, "foo()", 5, name.c_str());
         },
         "error: attempt to call global `foo' (a nil value)\n  <file `..."
         "dddddddddddddddddddddddddddddddd/the_script.lua': line 1>\n"},
        {"long string is cut",
         [&] { return lua_dostring(L, "foo() -- a comment long enough to be cut somewhere"); },
         "error: attempt to call global `foo' (a nil value)\n"
         "  <string \"foo() -- a comment long enough to be cut so...\": line 1>\n"},
    };
    // All rows share one state, so each also runs after the errors of the rows before it.
    for (const Case& c : cases) {
        // The chunk runs only inside captured, so its error text is caught and does not mix with
        // that of another row.
        Output o = captured(c.run);
        EXPECT_EQ(o.status, LUA_ERRRUN) << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
    }
}

}  // namespace
}  // namespace lua4test
