// The 4.0 mathematical library: globals, degrees, C's fmod, many-argument min and max.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// A suite type of its own, so the table below is instantiated for these tests alone. Each case
// gets a fresh fixture and state, so globals set by one script never reach another.
class MathScripts : public ScriptTable {};

// Output is compared exactly, tabs and final newline included, and a case that leaves out the
// status expects 0. The sign of mod follows the dividend: -7 = 3 * -2 - 1 gives -1, where a
// floored modulo would give 2. An exponent converted to INT_MIN makes ldexp underflow to 0.
const Case kMath[] = {
    {"trigonometry_in_degrees", "print(sin(90), cos(0), sin(-90), atan2(1, 1), atan2(0, -1))",
     "1\t1\t-1\t45\t180\n", ""},
    {"inverse_trigonometry_in_degrees", "print(asin(1), atan(1), acos(1))", "90\t45\t0\n", ""},
    {"deg_rad_and_pi", "print(PI, deg(PI), rad(180))",
     "3.141592653589793\t180\t3.141592653589793\n", ""},
    {"mod_is_fmod", "print(mod(7, 3), mod(-7, 3), mod(7, -3), mod(-7.5, 2), mod(5.5, 1))",
     "1\t-1\t1\t-1.5\t0.5\n", ""},
    {"min_max_of_many", "print(min(3, 1, 2), max(3, 1, 2, 5), min(4), max(-1, -7))",
     "1\t5\t4\t-1\n", ""},
    {"min_needs_a_number", "min()", "",
     "error: bad argument #1 to `min' (number expected, got no value)\n", LUA_ERRRUN},
    {"max_checks_every_argument", "max(1, 2, 'x')", "",
     "error: bad argument #3 to `max' (number expected, got string)\n", LUA_ERRRUN},
    {"rounding_and_powers",
     "print(floor(-1.5), ceil(-1.5), abs(-3), sqrt(16), exp(0), log(1), log10(1000))",
     "-2\t-1\t3\t4\t1\t0\t3\n", ""},
    {"frexp_ldexp", "print(frexp(8)) print(ldexp(0.5, 4), ldexp(3, -1))", "0.5\t4\n8\t1.5\n", ""},
    {"numeric_strings_convert", "print(sin('90'), floor(' 2.5 '))", "1\t2\n", ""},
    {"non_numbers_are_refused", "sin(nil)", "",
     "error: bad argument #1 to `sin' (number expected, got nil)\n", LUA_ERRRUN},
    {"random_interval_is_empty", "random(0)", "",
     "error: bad argument #1 to `random' (interval is empty)\n", LUA_ERRRUN},
    {"random_lower_above_upper", "random(5, 4)", "",
     "error: bad argument #2 to `random' (interval is empty)\n", LUA_ERRRUN},
    // Integer arguments past the int range convert to INT_MIN, as 4.0.1's cast does on x86.
    {"random_bound_past_int_range", "random(1e30)", "",
     "error: bad argument #1 to `random' (interval is empty)\n", LUA_ERRRUN},
    {"ldexp_exponent_past_int_range", "print(ldexp(1, 1e30), ldexp(1, 0/0))", "0\t0\n", ""},
    {"random_too_many_arguments", "random(1, 2, 3)", "", "error: wrong number of arguments\n",
     LUA_ERRRUN},
};

TEST_P(MathScripts, MathFunctions) { expect(GetParam()); }
// gtest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Math, MathScripts, testing::ValuesIn(kMath),
                         [](const auto& info) { return std::string(info.param.name); });

// The script counts range violations in `bad` and prints one summary line. With 2000 draws over
// the five values -2 to 2, both ends are practically certain to turn up in `seen`, which shows
// that the bounds are inclusive. Each draws() string joins five numbers, so equal strings mean the
// whole sequence repeated; `same` or `differs` prints as nil if its comparison fails.
TEST_F(HostTest, RandomStaysInItsRangesAndRepeatsForASeed) {
    const char* script = R"(
function draws()
  local s = ''
  for i = 1, 5 do s = s .. random(1000) .. ' ' end
  return s
end
bad = 0
for i = 1, 2000 do
  local r, n, m = random(), random(3), random(-2, 2)
  if r < 0 or r >= 1 then bad = bad + 1 end
  if n < 1 or n > 3 or n ~= floor(n) then bad = bad + 1 end
  if m < -2 or m > 2 or m ~= floor(m) then bad = bad + 1 end
  seen = seen or {}
  seen[m] = 1
end
randomseed(11) a = draws()
randomseed(11) b = draws()
randomseed(12) c = draws()
if a == b then same = 'same' end
if a ~= c then differs = 'differs' end
print(bad, same, differs, seen[-2], seen[2])
)";
    Output o = run(script);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "0\tsame\tdiffers\t1\t1\n");
}

}  // namespace
}  // namespace lua4test
