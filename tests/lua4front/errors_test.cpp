// 4.0's syntax errors, with the token and line it quotes, and the run-time errors that the
// front end's helpers raise in 4.0's words.
#include <string>

#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Feeds faulty scripts to the Lua 4.0 front end and compares the whole error text, standard output
// and status. Syntax cases store the message, the quoted token and the line separately, and the
// test assembles the full report from them. Run-time cases store the complete text, including the
// trailing file and line, and leave the comparison to the shared fixture.
struct SyntaxCase {
    const char* name;
    const char* script;
    const char* message;  // before ";\n  last token read: "
    // Quoted as the source spells it, opening quote or brackets included, and possibly spanning
    // lines; the end of input reads <eof> and a control character its hexadecimal code.
    const char* token;
    int line;
};

// Lets a failing test print the case by its name rather than as raw bytes. It has to sit in the
// same namespace as the type for the test library to find it.
std::ostream& operator<<(std::ostream& os, const SyntaxCase& c) { return os << c.name; }

const SyntaxCase kSyntax[] = {
    {"expression_expected_after_equals", "x = = 1", "<expression> expected", "=", 1},
    {"expression_expected_at_the_end", "x =", "<expression> expected", "<eof>", 1},
    {"expression_expected_in_arguments", "f(\n", "<expression> expected", "<eof>", 2},
    {"expression_expected_after_an_operator", "x = 1 +\n\n", "<expression> expected", "<eof>", 3},
    {"expression_expected_in_a_list", "x = {", "<expression> expected", "<eof>", 1},
    {"expression_expected_after_return", "return return", "<expression> expected", "return", 1},
    {"statement_cannot_start_with_a_number", "x = 1\n2 = x", "<statement> expected", "2", 2},
    {"statement_cannot_start_with_a_bracket", "do ) end", "<statement> expected", ")", 1},
    {"assignment_without_equals", "x 1", "`=' expected", "1", 1},
    {"unclosed_function", "function f()\n  x = 1\n", "`end' expected (to close `function' at line 1)",
     "<eof>", 3},
    {"unclosed_if_on_its_line", "if x then y = 1", "`end' expected", "<eof>", 1},
    {"unclosed_repeat", "repeat\nx = 1", "`until' expected (to close `repeat' at line 1)", "<eof>", 2},
    {"unclosed_call", "x = f(1,\n2", "`)' expected (to close `(' at line 1)", "<eof>", 2},
    {"name_expected", "local 1", "<name> expected", "1", 1},
    {"no_local_function", "local function f() end", "<name> expected", "function", 1},
    {"statement_cannot_start_with_parenthesis", "x = (f)()", "<statement> expected", "(", 1},
    {"unfinished_string", "x = 'abc\ny = 1", "unfinished string", "'abc", 1},
    {"unfinished_long_string", "x = [[abc\n[[d]]", "unfinished long string", "[[abc\n[[d]]", 2},
    {"ambiguous_decimal_point", "x = 3..2", "ambiguous syntax (decimal point x string concatenation)",
     "3..", 1},
    {"malformed_number", "x = 1e+", "malformed number", "1e+", 1},
    {"escape_too_large", "x = 'a\\300'", "escape sequence too large", "'a", 1},
    {"pragma", "x = 1\n$debug", "unexpected `$' (pragmas are no longer supported)", "$", 2},
    {"control_character", "x = 1 \x01", "invalid control char", "0x01", 1},
    {"break_outside_a_loop", "break", "no loop to break", "break", 1},
    {"break_inside_a_function_inside_a_loop", "while 1 do f = function() break end end",
     "no loop to break", "break", 1},
    {"two_parts_of_one_kind", "x = {1; 2}", "invalid constructor syntax", "}", 1},
    {"list_after_record_without_semicolon", "x = {a = 1, 2}", "<name> or `[' expected", "2", 1},
    {"for_without_equals_or_comma", "for i do end", "`=' or `,' expected", "do", 1},
    {"table_for_needs_two_names", "for k in t do end", "`=' or `,' expected", "in", 1},
    {"table_for_needs_in", "for k, v = t do end", "`in' expected", "=", 1},
    {"local_of_outer_function", "local x = 1\nfunction f() return x end",
     "cannot access a variable in outer scope", "x", 2},
    {"upvalue_in_main", "x = %y", "cannot access upvalue in main", "y", 1},
    {"upvalue_of_own_local", "function f(a) return %a end",
     "upvalue must be global or local to immediately outer scope",
     "a", 1},
    {"upvalue_of_grandparent_local",
     "function f() local x = 1 return function() return function() return %x end end end",
     "upvalue must be global or local to immediately outer scope", "x", 1},
    {"upvalue_of_a_local_of_main", "local y = 1\nx = %y", "upvalue must be global or local to immediately outer scope",
     "y", 2},
    {"assignment_to_upvalue", "function f() %x = 1 end", "syntax error", "=", 1},
    {"assignment_to_call", "a, f() = 1, 2", "syntax error", "=", 1},
    {"statement_after_return", "return 1 x = 2", "<eof> expected", "x", 1},
    {"method_without_arguments", "x = a:b", "function arguments expected", "<eof>", 1},
    {"bad_parameter_list", "function f(a,) end", "<name> or `...' expected", ")", 1},
    {"dotted_function_name_has_one_level", "function a.b.c() end", "`(' expected", ".", 1},
    {"error_line_is_that_of_the_token_after_the_name", "function f()\n  return x\nend\nlocal x\n"
     "function g()\n  return x\nend",
     "cannot access a variable in outer scope", "x", 7},
    {"long_token_is_cut_to_30_characters", "x = 1 'abcdefghijklmnopqrstuvwxyz0123456789'",
     "<statement> expected", "'abcdefghijklmnopqrstuvwxyz012", 1},
};

// The host fixture takes no parameter by itself, so the parameter interface is added beside it.
class SyntaxErrors : public HostTest, public testing::WithParamInterface<SyntaxCase> {};

TEST_P(SyntaxErrors, ReadAsIn40) {
    const SyntaxCase& c = GetParam();
    Output o = run(c.script);
    std::string expected = std::string("error: ") + c.message + ";\n  last token read: `" + c.token +
                           "' at line " + std::to_string(c.line) + " in file `data/script.lua'\n";
    EXPECT_EQ(o.err, expected);
    // A script is compiled as a whole before it runs, so statements ahead of the error must not
    // have had any effect either.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, LUA_ERRSYNTAX);
}

INSTANTIATE_TEST_SUITE_P(Parser, SyntaxErrors, testing::ValuesIn(kSyntax),
                         [](const testing::TestParamInfo<SyntaxCase>& i) { return std::string(i.param.name); });

const Case kRunTime[] = {
    {"concat_names_a_local", "local s\nprint('a' .. s)", "",
     "error: attempt to concat local `s' (a nil value)\n  <file `data/script.lua': line 2>\n", LUA_ERRRUN},
    {"concat_names_a_global", "x = 'a' .. y", "",
     "error: attempt to concat global `y' (a nil value)\n  <file `data/script.lua': line 1>\n", LUA_ERRRUN},
    {"concat_names_a_field", "t = {}\n\nx = t.name .. 'a'", "",
     "error: attempt to concat field `name' (a nil value)\n  <file `data/script.lua': line 3>\n", LUA_ERRRUN},
    {"concat_blames_the_right_pair_first", "x = a .. b .. 'c'", "",
     "error: attempt to concat global `b' (a nil value)\n  <file `data/script.lua': line 1>\n", LUA_ERRRUN},
    {"concat_of_an_unnamed_value", "x = 'a' .. {}", "",
     "error: attempt to concat a table value\n  <file `data/script.lua': line 1>\n", LUA_ERRRUN},
    {"table_for_over_a_non_table", "\nfor k, v in 1 do end", "",
     "error: `for' table must be a table\n  <file `data/script.lua': line 2>\n", LUA_ERRRUN},
    {"lines_survive_multi_line_tokens", "s = 'a\\\nb' t = [[\n\n]]\nprint(s)\nx = nil + 1", "a\nb\n",
     "error: attempt to perform arithmetic on a nil value\n  <file `data/script.lua': line 6>\n", LUA_ERRRUN},
    {"lines_survive_a_multi_line_call", "print(1,\n2,\n3)\nlocal t = {\n}\ncall_me()", "1\t2\t3\n",
     "error: attempt to call global `call_me' (a nil value)\n  <file `data/script.lua': line 6>\n", LUA_ERRRUN},
};

// A subclass of its own keeps these cases apart from other suites built on the same fixture, since
// parameters are bound to a suite by its class name.
class RunTimeErrors : public ScriptTable {};

TEST_P(RunTimeErrors, RaiseWhatLua40Raises) { expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Helpers, RunTimeErrors, testing::ValuesIn(kRunTime), caseName);

}  // namespace
}  // namespace lua4test
