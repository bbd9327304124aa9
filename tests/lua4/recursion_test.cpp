// Recursion without end stops as in 4.0, which has no proper tail calls and a stack of fixed
// size: "stack overflow" without a line, after which protected callers go on.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Each case starts with an empty stack on a fresh state, so depths do not depend on earlier cases.
class Recursion : public ScriptTable {};

// Rows without an overflow pass through here too: they check that ordinary recursion keeps its
// results.
TEST_P(Recursion, StopsWithStackOverflow) { expect(GetParam()); }

const Case kRecursion[] = {
    {"return_call_is_no_tail_call",
     "function f(n) return f(n + 1) end\nprint(call(f, {1}, 'x'))\nprint('after')\nf(1)\nprint('not reached')",
     "nil\nafter\n", "error: stack overflow\nerror: stack overflow\n", LUA_ERRRUN},
    // README: "after some hundreds of levels (500 and a few hundred more)".
    {"recursion_stops_after_500_and_a_few_hundred_more_levels",
     "function f(n) depth = n return f(n + 1) end call(f, {1}, 'x', nil)\n"
     "function g(n) depth2 = n local x = g(n + 1) return x end call(g, {1}, 'x', nil)\n"
     "print(depth >= 500 and depth < 1000, depth2 >= 500 and depth2 < 1000)",
     "1\t1\n"},
    {"moderate_recursion_keeps_every_result",
     "function two() return 1, 2 end function f() return two() end function g() return (two()) end\n"
     "function down(n) if n > 0 then return down(n - 1) end return 'bottom', n end\n"
     "print(f()) print(g()) print(down(300))",
     "1\t2\n1\t2\nbottom\t0\n"},
    {"dostring_of_itself_fails_once_and_goes_on",
     "function f() dostring('f()') end\nf()\nprint('goes on')", "goes on\n", "error: stack overflow\n"},
    {"innermost_dostring_returns_nil",
     "function f() local a, b = dostring('f()') if not a then print(a, b) end end\nf()", "nil\trun-time error\n",
     "error: stack overflow\n"},
    {"call_of_itself_fails_through_every_level",
     "function f() call(f, {}) end\nf()\nprint('not reached')", "", "error: stack overflow\n", LUA_ERRRUN},
    {"recursion_through_a_library_function",
     "function f() foreach({1}, f) end\nprint(call(f, {}, 'x'))", "nil\n", "error: stack overflow\n"},
    {"handler_of_call_sees_the_overflow",
     "function f() f() end\nprint(call(f, {}, 'x', function(m) print('handled: ' .. m) end))",
     "handled: stack overflow\nnil\n"},
};

// The shared naming function labels each test with its row's name.
INSTANTIATE_TEST_SUITE_P(Scripts, Recursion, testing::ValuesIn(kRecursion), caseName);

}  // namespace
}  // namespace lua4test
