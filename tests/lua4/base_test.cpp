// The base library's 4.0 behaviour, one small script per behaviour.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Both tables below run under this one class. Each case gets a fresh state from the fixture, so a
// script that replaces tostring cannot disturb the next one.
class BaseScripts : public ScriptTable {};

// One body serves both tables: it runs the script once and compares standard output, standard
// error and the result code exactly.
TEST_P(BaseScripts, PrintsExactly) { expect(GetParam()); }

// A row that leaves out its last fields expects no error text and status 0. Some values need
// working out: 2^53 + 1 has no exact double and prints as 9007199254740992; in base 16, '-1' wraps
// to 4294967295, and '123456789' is too large for 32 bits and stops at the same number. A failed
// assert without a message still prints the two spaces that would precede it. Calling error with
// nil prints nothing but still ends the script with LUA_ERRRUN, so silence alone does not mean
// success.
const Case kBase[] = {
    {"print_uses_16_digits", "print(1/3, 100, -0.5, 1e100, 2^53 + 1)",
     "0.3333333333333333\t100\t-0.5\t1e+100\t9007199254740992\n", ""},
    {"print_nil_and_strings", "print(nil, 'a', '')", "nil\ta\t\n", ""},
    {"print_goes_through_global_tostring",
     "tostring = function(v) return '<' .. type(v) .. '>' end print(1, nil)",
     "<number>\t<nil>\n", ""},
    {"print_rejects_a_tostring_without_string", "tostring = function() end print(1)", "",
     "error: `tostring' must return a string to `print'\n", LUA_ERRRUN},
    {"tostring_of_numbers", "print(tostring(12), tostring(0.1), tostring(-1e-300))",
     "12\t0.1\t-1e-300\n", ""},
    {"tostring_needs_a_value", "tostring()", "",
     "error: bad argument #1 to `tostring' (value expected)\n", LUA_ERRRUN},
    {"type_names", "print(type(1), type('x'), type(nil), type({}), type(print))",
     "number\tstring\tnil\ttable\tfunction\n", ""},
    {"type_needs_a_value", "type()", "", "error: bad argument #1 to `type' (value expected)\n",
     LUA_ERRRUN},
    {"tonumber_base_10", "print(tonumber('10'), tonumber(' 2.5e1 '), tonumber('12a'), tonumber({}))",
     "10\t25\tnil\tnil\n", ""},
    {"tonumber_other_bases",
     "print(tonumber('z', 36), tonumber('ff', 16), tonumber('0x1F', 16), tonumber(' 101 ', 2))",
     "35\t255\t31\t5\n", ""},
    {"tonumber_rejects_bad_digits", "print(tonumber('8', 8), tonumber('', 2), tonumber('1 1', 2))",
     "nil\tnil\tnil\n", ""},
    {"tonumber_wraps_and_saturates_as_32_bit_strtoul",
     "print(tonumber('-1', 16), tonumber('123456789', 16))", "4294967295\t4294967295\n", ""},
    {"tonumber_base_out_of_range", "tonumber('1', 37)", "",
     "error: bad argument #2 to `tonumber' (base out of range)\n", LUA_ERRRUN},
    {"next_walks_and_ends_with_nil", "t = {} t.a = 1 k, v = next(t, nil) print(k, v, next(t, k))",
     "a\t1\tnil\n", ""},
    {"next_needs_a_table", "next(nil)", "",
     "error: bad argument #1 to `next' (table expected, got nil)\n", LUA_ERRRUN},
    {"rawget_rawset", "t = rawset({}, 'a', 1) print(rawget(t, 'a'), rawget(t, 'b'))", "1\tnil\n", ""},
    {"getglobal_setglobal", "setglobal('g', 5) print(getglobal('g'), g)", "5\t5\n", ""},
    {"error_raises_its_message", "error('boom') print('not reached')", "", "error: boom\n",
     LUA_ERRRUN},
    {"error_with_a_number", "error(12.5)", "", "error: 12.5\n", LUA_ERRRUN},
    {"error_nil_is_silent", "print('before') error()", "before\n", "", LUA_ERRRUN},
    {"assert_passes_and_returns_nothing", "print(assert(1, 'm'))", "\n", ""},
    {"assert_message", "assert(nil, 'why')", "", "error: assertion failed!  why\n", LUA_ERRRUN},
    {"assert_without_message", "assert(nil)", "", "error: assertion failed!  \n", LUA_ERRRUN},
    {"collectgarbage_runs", "t = {} t = nil collectgarbage() collectgarbage(1000000) print('ok')",
     "ok\n", ""},
    {"no_string_or_io_library", "print(string, io, strsub, write, read)",
     "nil\tnil\tnil\tnil\tnil\n", ""},
};
// The row's name becomes the end of the test's name, as in
// Base/BaseScripts.PrintsExactly/type_names. Names must therefore be unique within a table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Base, BaseScripts, testing::ValuesIn(kBase),
                         [](const auto& info) { return std::string(info.param.name); });

// Running more code from a script: results, the non-nil "no results" value, and nil with the
// kind of error, each reported through _ERRORMESSAGE first.
const Case kRun[] = {
    {"dostring_results", "print(dostring('return 1, 2'))", "1\t2\n", ""},
    {"dostring_without_results_is_not_nil", "print(type(dostring('x = 1')), x)", "userdata\t1\n",
     ""},
    {"dostring_error", "print(dostring('error(\"bad\")'))", "nil\trun-time error\n",
     "error: bad\n"},
    {"dostring_syntax_error", "print(dostring('x = = 1'))", "nil\tsyntax error\n",
     "error: <expression> expected;\n  last token read: `=' at line 1 in string \"x = = 1\"\n"},
    {"dostring_run_time_error_shows_its_chunk", "dostring('local a\\na()')", "",
     "error: attempt to call local `a' (a nil value)\n  <string \"local a...\": line 2>\n"},
    {"dostring_named_chunk", "dostring('\\nfoo()', 'extra.lua')", "",
     "error: attempt to call global `foo' (a nil value)\n  <file `extra.lua': line 2>\n"},
    {"dofile_missing_is_silent", "print(dofile('no/such/file.lua'))", "nil\tfile error\n", ""},
    {"call_passes_arguments", "print(call(function(a, b) return a + b, b end, {1, 2}))", "3\t2\n",
     ""},
    {"call_uses_getn", "print(call(function(...) return arg.n end, {1, 2, 3; n = 2}))", "2\n", ""},
    {"call_protected_returns_nil", "print(call(function() error('boom') end, {}, 'x'))", "nil\n",
     "error: boom\n"},
    {"call_handler_replaces_errormessage_while_it_runs",
     "print(call(function() error('boom') end, {}, 'x', function(m) print('handled: ' .. m) end))\n"
     "error('after')",
     "handled: boom\nnil\n", "error: after\n", LUA_ERRRUN},
    {"call_with_nil_handler_is_silent", "print(call(function() error('boom') end, {}, 'x', nil))",
     "nil\n", ""},
    {"call_unprotected_reports_once_and_stops",
     "call(function() error('boom') end, {}) print('not reached')", "", "error: boom\n",
     LUA_ERRRUN},
};
// These rows use the same test body under a second prefix. A failing dostring gives its caller nil
// and the script continues, so the status stays 0 although standard error has text. The 'x' option
// does the same for call; without it the error also ends the calling script, yet is reported once.
// In call_uses_getn the table holds three values, but n = 2 passes only two. In the handler row,
// the later error('after') reaches standard error, which shows that the handler was in place only
// during the call.
INSTANTIATE_TEST_SUITE_P(Run, BaseScripts, testing::ValuesIn(kRun),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lua4test
