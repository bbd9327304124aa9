// Translated 4.0 code against the same program written for 5.1, both on 5.1 in this run;
// and the time to translate a 10 000-line script.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <lua.hpp>
#include <string>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/front/translate.h"

namespace {

// The same work in both dialects: calls, loops, table traversal, comparisons kept as values,
// closures over a changing variable, number-to-string concatenation.
const char kScript40[] = R"(
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t = {}
local i = 1
while i <= 100000 do t[i] = i * 0.5 i = i + 1 end
local sum = 0
for round = 1, 20 do
  for k, v in t do
    if v > 100 and k ~= 7 then sum = sum + v else sum = sum - 1 end
  end
end
local count = 0
for j = 1, 200000 do
  local big = j > 50000
  if big then count = count + 1 end
end
local adders = {}
for j = 1, 20000 do
  local step = j
  adders[j] = function(x) return x + %step end
end
local acc = 0
for j = 1, 20000 do acc = adders[j](acc) end
local s = ""
for j = 1, 50000 do s = "n" .. j .. "/" .. j * 0.25 end
result = fib(25) + sum + count + acc
)";

const char kScript51[] = R"(
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t = {}
local i = 1
while i <= 100000 do t[i] = i * 0.5 i = i + 1 end
local sum = 0
for round = 1, 20 do
  for k, v in pairs(t) do
    if v > 100 and k ~= 7 then sum = sum + v else sum = sum - 1 end
  end
end
local count = 0
for j = 1, 200000 do
  local big = j > 50000
  if big then count = count + 1 end
end
local adders = {}
for j = 1, 20000 do
  local step = j
  adders[j] = function(x) return x + step end
end
local acc = 0
for j = 1, 20000 do acc = adders[j](acc) end
local s = ""
for j = 1, 50000 do s = "n" .. j .. "/" .. j * 0.25 end
result = fib(25) + sum + count + acc
)";

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Best of five runs of `code` on a fresh state; the result global is checked by the caller.
double runBest(const std::string& code, bool runtime, double& result) {
    double best = 1e9;
    for (int r = 0; r < 5; ++r) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (runtime) lua4::openRuntime(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "=bench") != 0) {
            std::fprintf(stderr, "load: %s\n", lua_tostring(L, -1));
            return -1;
        }
        auto a = Clock::now();
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::fprintf(stderr, "run: %s\n", lua_tostring(L, -1));
            return -1;
        }
        best = std::min(best, seconds(a, Clock::now()));
        lua_getglobal(L, "result");
        result = lua_tonumber(L, -1);
        lua_close(L);
    }
    return best;
}

std::string bigScript(int lines) {
    std::string s;
    for (int i = 0; i < lines; i += 10) {
        std::string n = std::to_string(i);
        s += "function f" + n + "(a, b, ...)\n";
        s += "  local t = {a, b; x = " + n + ", [\"k\"] = a .. b}\n";
        s += "  if a < b and not t.x or b == nil then t.y = %g end\n";
        s += "  for k, v in t do t[k] = v end\n";
        s += "  for i = 1, getn(arg) do a = a + arg[i] * 2 ^ i end\n";
        s += "  while a > b do a = a - 1 end\n";
        s += "  return t, a .. \"x\" .. b, -a ^ 2\n";
        s += "end\n";
        s += "g = f" + n + "(1, 2, 3) -- " + n + "\n";
        s += "obj:method(\"s\", [[long]], {1, 2, 3})\n";
    }
    return s;
}

// Translation is timed first, on the fresh heap a player has when it loads its script.
int translationTime() {
    std::string big = bigScript(10000);
    double best = 1e9;
    size_t lines = std::count(big.begin(), big.end(), '\n');
    for (int r = 0; r < 5; ++r) {
        auto a = Clock::now();
        lua4::Translation bt = lua4::translate(big, "file `big'");
        double s = seconds(a, Clock::now());
        if (!bt.ok) {
            std::fprintf(stderr, "%s\n", bt.error.c_str());
            return 1;
        }
        best = std::min(best, s);
    }
    std::printf("translating a %zu-line script: %.1f ms\n", lines, best * 1000);
    return 0;
}

int runRatio() {
    lua4::Translation t = lua4::translate(kScript40, "file `bench'");
    if (!t.ok) {
        std::fprintf(stderr, "%s\n", t.error.c_str());
        return 1;
    }
    double r40 = 0, r51 = 0;
    double t40 = runBest(t.code, true, r40);
    double t51 = runBest(kScript51, false, r51);
    if (t40 < 0 || t51 < 0 || r40 != r51) {
        std::fprintf(stderr, "results differ: %.17g %.17g\n", r40, r51);
        return 1;
    }
    std::printf("loop-heavy script: translated 4.0 %.3f s, written for 5.1 %.3f s, ratio %.2f\n", t40,
                t51, t40 / t51);
    return 0;
}

}  // namespace

int main() { return translationTime() || runRatio(); }
