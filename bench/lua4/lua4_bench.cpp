// Translated 4.0 code against the same program written for 5.1, both on 5.1 in this run;
// and the time to translate a 10 000-line script.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <lua.hpp>
#include <string>
#include <vector>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/front/translate.h"
#include "platform/lua4/script_stop.h"

namespace {

// The same work in both dialects: calls, loops, table traversal, comparisons kept as values,
// closures over a changing variable, number-to-string concatenation, calls in return position
// (tail calls in 5.1, ordinary ones in 4.0).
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
function half(x) return x * 0.5 end
function twice(x) return half(x * 4) end
local h = 0
for j = 1, 200000 do h = h + twice(j) end
result = fib(25) + sum + count + acc + h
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
function half(x) return x * 0.5 end
function twice(x) return half(x * 4) end
local h = 0
for j = 1, 200000 do h = h + twice(j) end
result = fib(25) + sum + count + acc + h
)";

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

enum class Run { Plain51, Runtime, GuardedRuntime, StoppableRuntime };

// One run of `code` on a fresh state: its time, or -1 when it fails; `result` gets the result
// global, which the caller checks.
double runOnce(const std::string& code, Run how, double& result) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (how != Run::Plain51) lua4::openRuntime(L);
    if (how == Run::GuardedRuntime) lua4::limitCallDepth(L);
    if (how == Run::StoppableRuntime) {
        // As the tools run a script: the stop check with a time limit that is never reached.
        lua4::guardScript(L);
        lua4::setScriptTimeLimit(1000);
        lua4::beginScriptRun();
    }
    double time = -1;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=bench") != 0) {
        std::fprintf(stderr, "load: %s\n", lua_tostring(L, -1));
    } else {
        auto a = Clock::now();
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::fprintf(stderr, "run: %s\n", lua_tostring(L, -1));
        } else {
            time = seconds(a, Clock::now());
            lua_getglobal(L, "result");
            result = lua_tonumber(L, -1);
        }
    }
    lua_close(L);
    return time;
}

struct Variant {
    const std::string* code;
    Run how;
    double best = 1e9, result = 0;
};

// The variants run in turn, fifteen rounds, so that a busy machine slows each of them alike; each
// keeps its best time.
bool runRounds(Variant* variants, int count) {
    for (int round = 0; round < 15; ++round) {
        for (int v = 0; v < count; ++v) {
            double t = runOnce(*variants[v].code, variants[v].how, variants[v].result);
            if (t < 0) return false;
            variants[v].best = std::min(variants[v].best, t);
        }
    }
    return true;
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

// The translation as it was before 4.0's ordinary return calls were kept: every
// `__4r(...)` replaced by its arguments. Translated strings quote with " and escape with \.
std::string withTailCalls(const std::string& code) {
    std::string out;
    std::vector<int> depths;  // nesting depth of each open __4r( call
    int depth = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < code.size() && code[j] != '"') j += code[j] == '\\' ? 2 : 1;
            out.append(code, i, j + 1 - i);
            i = j;
        } else if (code.compare(i, 5, "__4r(") == 0) {
            depths.push_back(++depth);
            i += 4;
        } else if (c == '(') {
            ++depth;
            out += c;
        } else if (c == ')') {
            if (!depths.empty() && depths.back() == depth) depths.pop_back();
            else out += c;
            --depth;
        } else {
            out += c;
        }
    }
    return out;
}

int runRatio() {
    lua4::Translation t = lua4::translate(kScript40, "file `bench'");
    if (!t.ok) {
        std::fprintf(stderr, "%s\n", t.error.c_str());
        return 1;
    }
    std::string unguarded = withTailCalls(t.code);
    if (unguarded.size() == t.code.size()) {
        std::fprintf(stderr, "no return call in the translation\n");
        return 1;
    }
    const std::string script51 = kScript51;
    Variant runs[] = {{&t.code, Run::GuardedRuntime}, {&unguarded, Run::Runtime}, {&script51, Run::Plain51},
                      {&t.code, Run::StoppableRuntime}};
    if (!runRounds(runs, 4) || runs[0].result != runs[2].result || runs[1].result != runs[2].result ||
        runs[3].result != runs[2].result) {
        std::fprintf(stderr, "results differ: %.17g %.17g %.17g\n", runs[0].result, runs[1].result,
                     runs[2].result);
        return 1;
    }
    double t40 = runs[0].best, t40u = runs[1].best, t51 = runs[2].best;
    std::printf("loop-heavy script: translated 4.0 %.3f s, written for 5.1 %.3f s, ratio %.2f\n", t40,
                t51, t40 / t51);
    std::printf("  without 4.0's call depth (tail calls, no depth limit) %.3f s: the limit costs %.2f\n",
                t40u, t40 / t40u);
    std::printf("  with the stop check and a time limit (as the tools run scripts) %.3f s: it costs %.3f"
                " (goal <= 1.05)\n", runs[3].best, runs[3].best / t40);
    return 0;
}

}  // namespace

int main() { return translationTime() || runRatio(); }
