// getn, tinsert, tremove, foreach, foreachi and sort as 4.0 has them.
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Runs Lua scripts that call the table functions and compares what they print, their error text
// and their status with fixed expectations. Short cases sit in one table and reach a single
// parameterised test body, which hands its row to `expect`. Two longer tests instead carry a plain
// Lua version of the algorithm inside the script, run it beside the built-in function on equal
// input and let the script report differences. Their expected output therefore holds no difference
// line and no count above zero.
class TableScripts : public ScriptTable {};

// A row is the test name, the script, the expected standard output and error output, and a status
// where the script must fail. Several rows turn on `n`: with `{1, 2, 3; n = 1}` tinsert raises `n`
// to 2 and overwrites `t[2]`, leaving `t[3]` at 3; with `n = 2`, sort orders only the first two of
// `{3, 2, 1}`. A non-numeric `n` is passed over, so `{7; n = 'x'}` counts 1.
const Case kTable[] = {
    {"getn_prefers_n_then_largest_key",
     "print(getn({1, 2, 3}), getn({n = 5}), getn({[10] = 1, [3] = 2}), getn({}), getn({7; n = 'x'}))",
     "3\t5\t10\t0\t1\n", ""},
    {"tinsert_appends_inserts_and_sets_n",
     "t = {} tinsert(t, 'a') tinsert(t, 'c') tinsert(t, 2, 'b') print(t.n, t[1], t[2], t[3])",
     "3\ta\tb\tc\n", ""},
    {"tinsert_follows_n_not_the_elements", "t = {1, 2, 3; n = 1} tinsert(t, 'x') print(t.n, t[2], t[3])",
     "2\tx\t3\n", ""},
    {"tremove_shifts_down_and_sets_n",
     "t = {'a', 'b', 'c'} print(tremove(t, 1), t.n, t[1], t[2], t[3]) print(tremove(t), t.n)",
     "a\t2\tb\tc\tnil\nc\t1\n", ""},
    {"tremove_of_empty_returns_nothing", "print(tremove({}))", "\n", ""},
    {"tinsert_needs_a_table", "tinsert(nil, 1)", "",
     "error: bad argument #1 to `tinsert' (table expected, got nil)\n", LUA_ERRRUN},
    {"foreach_stops_at_first_result", "print(foreach({a = 1}, function(k, v) return k .. v end))",
     "a1\n", ""},
    {"foreach_without_result", "n = 0 print(foreach({1, 2, 3}, function(k, v) n = n + v end), n)",
     "nil\t6\n", ""},
    {"foreachi_in_order_and_breaks",
     "foreachi({10, 20, 30}, function(i, v) print(i, v) if v == 20 then return i end end)",
     "1\t10\n2\t20\n", ""},
    {"foreachi_uses_n", "foreachi({'a', 'b'; n = 3}, function(i, v) print(i, v) end)",
     "1\ta\n2\tb\n3\tnil\n", ""},
    {"foreach_needs_a_function", "foreach({}, 1)", "",
     "error: bad argument #2 to `foreach' (function expected, got number)\n", LUA_ERRRUN},
    {"sort_default_order", "t = {5, 3, 9, 1, 7, 2} sort(t) print(t[1], t[2], t[3], t[4], t[5], t[6])",
     "1\t2\t3\t5\t7\t9\n", ""},
    {"sort_strings", "t = {'b', 'B', 'a'} sort(t) print(t[1], t[2], t[3])", "B\ta\tb\n", ""},
    {"sort_with_comparator_returning_1_or_nil",
     "t = {5, 3, 9, 1} sort(t, function(a, b) if a > b then return 1 end end) "
     "print(t[1], t[2], t[3], t[4])",
     "9\t5\t3\t1\n", ""},
    {"sort_only_up_to_n", "t = {3, 2, 1; n = 2} sort(t) print(t[1], t[2], t[3])", "2\t3\t1\n", ""},
    {"sort_bad_comparator_is_an_error", "sort({1, 2, 3, 4, 5}, function(a, b) return 1 end)", "",
     "error: invalid order function for sorting\n", LUA_ERRRUN},
    {"sort_mixed_types", "sort({3, {}, 1})", "", "error: attempt to compare table with number\n",
     LUA_ERRRUN},
    {"sort_explicit_nil_comparator", "sort({2, 1}, nil)", "",
     "error: bad argument #2 to `sort' (function expected, got nil)\n", LUA_ERRRUN},
};

TEST_P(TableScripts, TableFunctions) { expect(GetParam()); }
// gtest takes only letters, digits and underscores in a generated name and wants it unique within
// the suite, so row names must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, TableScripts, testing::ValuesIn(kTable),
                         [](const auto& info) { return std::string(info.param.name); });

// Far-off positions and huge `n` shift only where elements can be, with the same result as
// the plain element-by-element loop, which the script spells out.
TEST_F(HostTest, LongShiftsMatchThePlainLoop) {
    // `make` gives a sparse table with a negative key and a key, 4000, beyond `n = 3000`.
    // Inserting at -2500 moves key -3 to -2 and 5 to 6 but leaves 4000 alone. The positions run
    // from far below the first element to past `n`, and each operation gets a fresh pair of
    // tables. `same` checks both directions, because `within` alone would miss a key that only the
    // second table has.
    const char* script = R"(
function plaininsert(t, pos, v)
  local n = getn(t)
  t.n = n + 1
  local k = n
  while k >= pos do rawset(t, k + 1, rawget(t, k)) k = k - 1 end
  rawset(t, pos, v)
end
function plainremove(t, pos)
  local n = getn(t)
  if n <= 0 then return end
  local r = rawget(t, pos)
  while pos < n do rawset(t, pos, rawget(t, pos + 1)) pos = pos + 1 end
  t.n = n - 1
  rawset(t, n, nil)
  return r
end
function make() return {[-3] = 'a', [1] = 'b', [2] = 'c', [5] = 'd', [4000] = 'e', n = 3000} end
function within(a, b)
  local k, v = next(a, nil)
  while k do
    if b[k] ~= v then return nil end
    k, v = next(a, k)
  end
  return 1
end
function same(a, b) return within(a, b) and within(b, a) end
for pos = -2500, 3500, 250 do
  local a, b = make(), make()
  tinsert(a, pos, 'v') plaininsert(b, pos, 'v')
  if not same(a, b) then print('insert differs at', pos) end
  a, b = make(), make()
  local ra, rb = tremove(a, pos), plainremove(b, pos)
  if ra ~= rb or not same(a, b) then print('remove differs at', pos) end
end
big = {1, 2, 3; n = 1e300}
tinsert(big, 'x')
tinsert(big, -1e300, 'y')
print(big.n, tremove({1, 2; n = 1e300}, -1e300))
)";
    Output o = run(script);
    EXPECT_EQ(o.err, "");
    // n = 1e300 reads as INT_MIN, as 4.0.1's cast gives it on x86: the two inserts count up
    // from there, and tremove on a table of no elements returns nothing.
    EXPECT_EQ(o.out, "-2147483646\n");
}

// Elements that compare equal end up in the places 4.0's quicksort puts them. The script
// holds that algorithm written plainly in Lua; both must give the same permutation.
TEST_F(HostTest, SortMatchesPlainQuicksortOnRandomInput) {
    // Both arrays hold the same element tables, so `a[k] ~= b[k]` compares identity and notices
    // two equal keys in swapped places. Keys from 1 to 5 among up to 40 elements make ties common.
    // In `ref` the inner scans need no bounds check: after the median step `a[l]` is not above the
    // pivot and `a[u - 1]` is the pivot, so both scans stop there.
    const char* script = R"(
function ref(a, l, u, lt)
  while l < u do
    if lt(a[u], a[l]) then a[l], a[u] = a[u], a[l] end
    if u - l == 1 then return end
    local i = floor((l + u) / 2)
    if lt(a[i], a[l]) then a[i], a[l] = a[l], a[i]
    elseif lt(a[u], a[i]) then a[i], a[u] = a[u], a[i] end
    if u - l == 2 then return end
    local p = a[i]
    a[i], a[u - 1] = a[u - 1], a[i]
    local j
    i, j = l, u - 1
    while 1 do
      i = i + 1 while lt(a[i], p) do i = i + 1 end
      j = j - 1 while lt(p, a[j]) do j = j - 1 end
      if j < i then break end
      a[i], a[j] = a[j], a[i]
    end
    a[u - 1], a[i] = a[i], a[u - 1]
    if i - l < u - i then ref(a, l, i - 1, lt) l = i + 1
    else ref(a, i + 1, u, lt) u = i - 1 end
  end
end
lt = function(x, y) if x.key < y.key then return 1 end end
randomseed(7)
bad = 0
for round = 1, 200 do
  local n = random(1, 40)
  local a, b = {}, {}
  for k = 1, n do
    local v = { key = random(1, 5), id = k }
    a[k] = v b[k] = v
  end
  sort(a, lt)
  ref(b, 1, n, lt)
  for k = 1, n do
    if a[k] ~= b[k] then bad = bad + 1 end
  end
end
print(bad)
)";
    Output o = run(script);
    EXPECT_EQ(o.err, "");
    // The number counts positions, over all 200 rounds, where the two arrays hold different
    // elements.
    EXPECT_EQ(o.out, "0\n");
}

}  // namespace
}  // namespace lua4test
