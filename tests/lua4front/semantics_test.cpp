// 4.0 scripts whose output differs from what the same text would do under 5.1: each case
// prints what Lua 4.0 prints.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Tables of small 4.0 scripts, each with a name and the exact text it must print, and error text
// where it raises. One parameterized test runs a row per test case, and the tables are
// instantiated separately so that a failure names its group. Scripts stopped by an error end their
// row with LUA_ERRRUN; those that catch errors with call do not. In this first table and/or share
// one level and group to the left: 1 or nil and nil is (1 or nil) and nil, so it prints nil, where
// 5.1 gives 1.
const Case kTruth[] = {
    {"comparisons_and_not_give_1_or_nil",
     "print(1 < 2, 2 < 1, not nil, not 0, 1 == 1, '0' == 0, 1 ~= 2, 'a' <= 'b')",
     "1\tnil\t1\tnil\t1\tnil\t1\t1\n"},
    {"and_or_pass_values_not_booleans",
     "x = 1 < 2 and 'yes' print(x, 2 < 1 and 'yes', nil or 1 > 2, (1 > 2) or 'b', 1 < 2 or 'c')",
     "yes\tnil\tnil\tb\t1\n"},
    {"and_or_share_one_level_left_to_right",
     "print(1 or nil and nil, nil and 1 or 2, nil or 1 and 2 or 3)", "nil\t2\t2\n"},
    {"comparison_results_compare_as_values", "print((1 < 2) == 1, 1 < 2 == 1, 2 < 1 == nil)",
     "1\t1\t1\n"},
    {"conditions_accept_comparisons", "if not (1 > 2) and 'a' < 'b' then print('yes') end",
     "yes\n"},
    {"true_and_false_are_plain_names",
     "print(true, false) true = 1 local false = 2 print(true, false)\n"
     "t = {true = 3} t.false = 4 print(t.true, t['false'])\n"
     "function true() return 'called' end print(true()) x, true = 7, 8 print(x, true)\n"
     "obj = {} function obj:false(v) return v end print(obj:false(9))",
     "nil\tnil\n1\t2\n3\t4\ncalled\n7\t8\n9\n"},
};

// %x copies the variable's value at the moment the function expression is evaluated, so later
// assignments to x stay unseen: g is made while x is 1 and still returns 1 after x = 2. A copied
// table value is still the same table, which is why two calls of inc give 2 and 3 and t.v then
// reads 3 through the local.
const Case kUpvalues[] = {
    {"local_upvalue_is_frozen_at_instantiation",
     "function f() local x = 1 local g = function() return %x end x = 2 return g() end print(f())",
     "1\n"},
    {"global_upvalue_is_frozen_at_instantiation",
     "g = 10 function h() return %g end g = 20 print(h(), g)", "10\t20\n"},
    {"each_instantiation_freezes_its_own_value",
     "function make(n) return function() return %n end end a = make(1) b = make(2) print(a(), b())",
     "1\t2\n"},
    {"upvalue_table_can_be_changed",
     "function f() local t = {v = 1} local inc = function() %t.v = %t.v + 1 return %t.v end\n"
     "return inc(), inc(), t.v end print(f())",
     "2\t3\t3\n"},
    {"upvalue_of_a_global_named_true",
     "true = 'T' function f() return %true end true = nil print(f())", "T\n"},
};

// Number to string conversion keeps 16 significant digits, just enough for 2^53 =
// 9007199254740992. Powers group from the right and bind tighter than unary minus: 2^3^2 is 2^9 =
// 512 and -2^2 is -(2^2) = -4. In the comment row the text after --[[ ends with its line, so
// print('seen') on the next line runs.
const Case kValues[] = {
    {"numbers_concatenate_with_16_digits",
     "print(1/3 .. '', 2^53 .. '', 100 .. '', 1e300 * 1e10 .. '', -0.5 .. 'x', 1 .. 2)",
     "0.3333333333333333\t9007199254740992\t100\tinf\t-0.5x\t12\n"},
    {"power_is_right_associative_and_above_unary_minus",
     "print(-2^2, 2^3^2, 2^-1, -2^-2)", "-4\t512\t0.5\t-0.25\n"},
    {"long_strings_nest_and_skip_a_first_newline",
     "print([[a [[b]] c]]) print([[\nx]]) print([[\\n]])", "a [[b]] c\nx\n\\n\n"},
    {"escapes_and_a_raw_carriage_return_in_strings",
     "print('a\\65\\tb\\\\\\\"', 'c\rd', \"e\\\nf\")", "aA\tb\\\"\tc\rd\te\nf\n"},
    {"comments_have_no_block_form", "--[[ one line only\nprint('seen') --]]", "seen\n"},
    {"first_line_starting_with_hash_is_skipped", "#!/usr/bin/lua\nprint(1)", "1\n"},
};

// The first row sums k * v for the list part and adds x: 10 + 40 + 90 + 5 = 145, whatever order
// the pairs come in. In the repeat row, x in the until condition is the global, which is nil, so
// the loop runs until n is 4; seeing the local x = 1 would end it at n = 1.
const Case kStatements[] = {
    {"table_for_visits_every_pair",
     "t = {10, 20, 30; x = 5} s = 0 for k, v in t do if k == 'x' then s = s + v else s = s + k * v end end\n"
     "print(s) for k, v in {} do print(k) end",
     "145\n"},
    {"table_for_evaluates_its_table_once",
     "n = 0 function f() n = n + 1 return {1, 2} end for k, v in f() do end print(n)", "1\n"},
    {"numeric_for_while_and_break",
     "s = 0 for i = 1, 10, 3 do s = s + i end i = 0 while 1 do i = i + 1 if i >= 3 then break end end\n"
     "print(s, i)",
     "22\t3\n"},
    {"until_does_not_see_the_bodys_locals",
     "n = 0 repeat local x = 1 n = n + 1 until x or n > 3 print(n)", "4\n"},
    {"constructors_with_list_and_record_parts",
     "t = {1, 2; x = 3} u = {x = 1, y = 2; 10, 20,} v = {;} w = {[1 + 1] = 'two'}\n"
     "print(t[1], t[2], t.x, u.x, u.y, u[1], u[2], next(v), w[2])",
     "1\t2\t3\t1\t2\t10\t20\tnil\ttwo\n"},
    {"list_items_take_one_value", "function two() return 1, 2 end v = {two()} print(getn(v), v[2])",
     "1\tnil\n"},
    {"varargs_arrive_in_arg_with_n",
     "function f(a, ...) return a, arg.n, arg[1], arg[2] end function g(...) return arg.n end\n"
     "print(f(1, 2, 3)) print(g())",
     "1\t2\t2\t3\n0\n"},
    {"methods_get_self",
     "obj = {v = 5} function obj:get(d) return self.v + d end function obj.twice(x) return x * 2 end\n"
     "print(obj:get(1), obj.get(obj, 2), obj.twice(4), obj:get'3')",
     "6\t7\t8\t8\n"},
    {"call_arguments_may_start_on_the_next_line", "f = print\nf\n('x')", "x\n"},
    {"multiple_results_and_assignment",
     "function two() return 1, 2 end a, b, c = two() local d, e = 0, two() print(a, b, c, d, e)",
     "1\t2\tnil\t0\t1\n"},
    {"semicolons_end_statements", "local a = 1; print(a); return", "1\n"},
};

// a > b calls the lt method with (b, a), and a <= b negates that same call: for x <= y it prints 2
// and 1, gets nil and yields 1. Compare errors still name the types as written. Powers go through
// the pow tag method of an operand, so '2' ^ 3 works by its number while two strings are
// undefined. In the last row -0 written as a literal prints 0, but negating the variable z gives
// -0.
const Case kOperators[] = {
    {"compare_errors_name_types_in_written_order",
     "print(call(function() return 1 >= nil end, {}, 'x'))\nprint(call(function() return nil <= 1 end, {}, 'x'))\n"
     "print(call(function() return 'a' > 1 end, {}, 'x'))\nprint(call(function() return {} > {} end, {}, 'x'))",
     "nil\nnil\nnil\nnil\n",
     "error: attempt to compare number with nil\n  <file `data/script.lua': line 1>\n"
     "error: attempt to compare nil with number\n  <file `data/script.lua': line 2>\n"
     "error: attempt to compare string with number\n  <file `data/script.lua': line 3>\n"
     "error: attempt to compare two table values\n  <file `data/script.lua': line 4>\n"},
    {"lt_method_gets_the_operands_of_b_lt_a_for_gt_and_le",
     "T = newtag() settagmethod(T, 'lt', function(a, b) print(a.n, b.n) return a.n < b.n end)\n"
     "x = settag({n = 1}, T) y = settag({n = 2}, T)\n"
     "print(x < y) print(x > y) print(x <= y) print(x >= y)",
     "1\t2\n1\n2\t1\nnil\n2\t1\n1\n1\t2\nnil\n"},
    {"comparisons_in_chains_and_conditions",
     "print(1 <= 2 <= 1, 2 >= 3 == nil, 2 >= 1 > 0, 3 > 2 == 1, 'b' >= 'a', 'a' > 'b')\n"
     "if 2 >= 2 then print('ge') end if not (1 > 2) then print('gt') end",
     "1\t1\t1\t1\t1\tnil\nge\ngt\n"},
    {"power_coerces_through_the_number_tag",
     "print(2 ^ 3, '2' ^ 3, 2 ^ '3', 2 ^ 0.5 ^ 2, type(gettagmethod(tag(1), 'pow')))",
     "8\t8\t8\t1.189207115002721\tfunction\n"},
    {"power_of_two_strings_is_undefined", "x = '2'\n\nprint(x ^ '3')", "",
     "error: undefined operation\n  <file `data/script.lua': line 3>\n", LUA_ERRRUN},
    {"power_of_nil_is_undefined", "print(nil ^ nil)", "",
     "error: undefined operation\n  <file `data/script.lua': line 1>\n", LUA_ERRRUN},
    {"power_checks_its_arguments_as_pow",
     "print(call(function() return 2 ^ nil end, {}, 'x'))\nprint(call(function() return 'a' ^ 2 end, {}, 'x'))\n"
     "print(call(function() return {} ^ 2 end, {}, 'x'))",
     "nil\nnil\nnil\n",
     "error: bad argument #2 to `pow' (number expected, got nil)\n"
     "error: bad argument #1 to `pow' (number expected, got string)\n"
     "error: bad argument #1 to `pow' (number expected, got table)\n"},
    {"power_runs_the_tags_own_method",
     "T = newtag() settagmethod(T, 'pow', function(a, b, e) return e end) x = settag({}, T)\n"
     "print(x ^ 2, x ^ x, '1' ^ x) settagmethod(tag(1), 'pow', function(a, b) return a + b end) print(2 ^ 3)",
     "pow\tpow\tpow\n5\n"},
    {"minus_folds_into_numeric_literals",
     "local z = 0 print(-0, -(0), - -0, -0.0, -z, -0 .. '', -z .. '')", "0\t0\t0\t0\t-0\t0\t-0\n"},
};

// Gives these rows a suite name of their own.
class Semantics : public ScriptTable {};

// The row is the whole test: GetParam supplies the script together with its expected output.
TEST_P(Semantics, PrintWhatLua40Prints) { expect(GetParam()); }

// The first argument is the group's prefix in the test names. Within one instantiation the names
// from caseName must be unique and hold only letters, digits and underscores, or gtest aborts.
INSTANTIATE_TEST_SUITE_P(Truth, Semantics, testing::ValuesIn(kTruth), caseName);
INSTANTIATE_TEST_SUITE_P(Upvalues, Semantics, testing::ValuesIn(kUpvalues), caseName);
INSTANTIATE_TEST_SUITE_P(Values, Semantics, testing::ValuesIn(kValues), caseName);
INSTANTIATE_TEST_SUITE_P(Statements, Semantics, testing::ValuesIn(kStatements), caseName);
INSTANTIATE_TEST_SUITE_P(Operators, Semantics, testing::ValuesIn(kOperators), caseName);

}  // namespace
}  // namespace lua4test
