// Tags, tag methods and globals() as 4.0 scripts use them.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Runs scripts that make tags, attach tag methods and swap the table of globals, and compares
// their output, error text and status with fixed expectations. One case table covers tags and
// their methods, the other `globals()`; both feed the same parameterised fixture, whose one test
// body passes the row to `expect`. The rows create the tags and globals they use, so a new row
// should not lean on what another has set up.
const Case kTags[] = {
    {"tags_of_values",
     "T = newtag() a = settag({}, T) print(tag(a) == T, T > 5, tag({}), tag(1), tag('s'), tag(nil), tag(print), tag(a) == tag(settag({}, T)))",
     "1\t1\t4\t2\t3\t1\t5\t1\n"},
    {"index_runs_for_absent_fields",
     "T = newtag() settagmethod(T, 'index', function(t, k) return k .. '!' end)\n"
     "a = settag({x = 1}, T) print(a.x, a.y, a[2])",
     "1\ty!\t2!\n"},
    {"settable_runs_for_new_fields",
     "T = newtag() settagmethod(T, 'settable', function(t, k, v) rawset(t, k, v * 10) end)\n"
     "a = settag({}, T) a.z = 1 print(a.z)",
     "10\n"},
    {"arithmetic_gets_the_event_name",
     "V = newtag() settagmethod(V, 'add', function(a, b, e) return e .. ':' .. b end)\n"
     "settagmethod(V, 'unm', function(a, b, e) return e .. ':' .. tostring(b) end)\n"
     "x = settag({}, V) print(x + 1, -x)",
     "add:1\tunm:nil\n"},
    {"concat_uses_either_operands_method",
     "V = newtag() settagmethod(V, 'concat', function(a, b) if tag(a) == %V then return 'L' end return 'R' end)\n"
     "x = settag({}, V) print(x .. 's', 1 .. x, 'a' .. 'b' .. x)",
     "L\tR\taR\n"},
    {"function_event_makes_tables_callable",
     "V = newtag() settagmethod(V, 'function', function(f, a) return a * 2 end) x = settag({}, V) print(x(21))",
     "42\n"},
    {"lt_compares_tables_also_of_two_tags",
     "V = newtag() W = newtag() lt = function(a, b) return a.v < b.v end\n"
     "settagmethod(V, 'lt', lt) settagmethod(W, 'lt', lt)\n"
     "x = settag({v = 1}, V) y = settag({v = 2}, W) print(x < y, y < x, x <= y, x > y)",
     "1\tnil\t1\tnil\n"},
    {"methods_are_returned_copied_and_replaced",
     "T = newtag() f = function() end print(settagmethod(T, 'index', f)) print(settagmethod(T, 'index', nil) == f)\n"
     "settagmethod(T, 'index', f) U = newtag() print(copytagmethods(U, T) == U, gettagmethod(U, 'index') == f)",
     "nil\n1\n1\t1\n"},
    {"nil_tag_getglobal_sees_undefined_globals",
     "defined = 1 settagmethod(tag(nil), 'getglobal', function(name, v) return 'no ' .. name end)\n"
     "print(defined, undefined)",
     "1\tno undefined\n"},
    {"nil_tag_setglobal_sees_new_globals",
     "old = 1 settagmethod(tag(nil), 'setglobal', function(name, o, v) rawset(globals(), name, v + 1) end)\n"
     "fresh = 1 old = 5 print(fresh, old)",
     "2\t5\n"},
    {"nil_number_and_string_tags_have_methods",
     "settagmethod(tag(nil), 'gettable', function(t, k) return 'nil.' .. k end)\n"
     "settagmethod(tag(1), 'function', function(f, a) return f + a end)\n"
     "settagmethod(tag(nil), 'concat', function(a, b) return 'nothing' end)\n"
     "settagmethod(tag(''), 'add', function(a, b) return 'added' end)\n"
     "n = 5 print(x.y, n(1), 'a' .. x, 'z' + 1, '2' + 1)",
     "nil.y\t6\tnothing\tadded\t3\n"},
    {"bad_event", "settagmethod(newtag(), 'foo', print)", "", "error: `foo' is not a valid event name\n", LUA_ERRRUN},
    {"bad_tag", "settag({}, 999)", "", "error: 999 is not a valid tag\n", LUA_ERRRUN},
    // Numbers outside the int range and NaN convert as 4.0.1's cast does on x86: INT_MIN.
    {"huge_tag_is_int_min", "settagmethod(1e30, 'index', function() end)", "",
     "error: -2147483648 is not a valid tag\n", LUA_ERRRUN},
    {"nan_tag_is_int_min", "settag({}, 0/0)", "", "error: -2147483648 is not a valid tag\n", LUA_ERRRUN},
    {"minus_infinite_tag_is_int_min", "copytagmethods(newtag(), -1/0)", "",
     "error: -2147483648 is not a valid tag\n", LUA_ERRRUN},
    {"tag_just_past_int_max", "gettagmethod(2147483648, 'index')", "",
     "error: -2147483648 is not a valid tag\n", LUA_ERRRUN},
    {"tag_truncates_toward_zero",
     "T = newtag() settagmethod(T + 0.9, 'index', function(t, k) return k end) print(settag({}, T).x)", "x\n"},
    {"bad_method", "settagmethod(newtag(), 'index', 1)", "",
     "error: bad argument #3 to `settagmethod' (function or nil expected)\n", LUA_ERRRUN},
};

// The scripts that switch tables first copy the old globals into the new one, because after the
// switch even `print` is looked up there. Global names are resolved when the code runs: in the
// second row `y = 5` lands in `new` and leaves `old.y` nil, and in the fourth `get`, defined
// before the switch, still returns the new `x`.
const Case kGlobals[] = {
    {"globals_is_the_table_of_globals", "g = globals() x = 1 g.y = 2 print(g.x, y, g == globals())",
     "1\t2\t1\n"},
    {"globals_switches_the_table",
     "local old = globals() local new = {} for k, v in old do new[k] = v end\n"
     "print(globals(new) == old) y = 5 print(y, old.y, new.y) dostring('z = 6') print(new.z, old.z)",
     "1\n5\tnil\t5\n6\tnil\n"},
    {"globals_reaches_running_callers",
     "function switch(t) globals(t) end local new = {} for k, v in globals() do new[k] = v end\n"
     "x = 'old' new.x = 'new' switch(new) print(x)",
     "new\n"},
    {"globals_reaches_functions_defined_before",
     "function get() return x end local keep = {f = function() return y end} x = 'old'\n"
     "local new = {} for k, v in globals() do new[k] = v end new.x = 'new' new.y = 'y'\n"
     "globals(new) print(get(), keep.f())",
     "new\ty\n"},
    {"globals_wants_a_table", "globals(1)", "",
     "error: bad argument #1 to `globals' (table expected, got number)\n", LUA_ERRRUN},
};

class Tags : public ScriptTable {};

TEST_P(Tags, BehaveAsIn40) { expect(GetParam()); }

// The two instantiations have different prefixes, so a row name has to be unique only within its
// own table.
INSTANTIATE_TEST_SUITE_P(Methods, Tags, testing::ValuesIn(kTags), caseName);
INSTANTIATE_TEST_SUITE_P(Globals, Tags, testing::ValuesIn(kGlobals), caseName);

}  // namespace
}  // namespace lua4test
