// Stopping a running script: the time limit, a request from another thread or a signal, the
// owner's poll. A stopped script says where it was, ends as a whole (no protected call inside
// it goes on) and leaves the state usable for the next run.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/lua4/script_errors.h"
#include "platform/lua4/script_stop.h"
#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

using Clock = std::chrono::steady_clock;

class ScriptStop : public HostTest {
protected:
    ScriptStop() { reset(); }
    ~ScriptStop() override { reset(); }
    static void reset() {
        lua4::clearScriptStop();
        lua4::setScriptTimeLimit(0);
        lua4::setScriptStopPoll(nullptr, 0);
    }
    // Runs `script` and its time in seconds.
    Output timed(const char* script, double& seconds) {
        const auto start = Clock::now();
        Output o = run(script);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return o;
    }
};

struct Hang {
    const char* name;
    const char* script;
    const char* out;
    const char* place;  // where the report says the script was
};

// Scripts that never end by themselves, also behind every kind of protection a script has.
const Hang kHangs[] = {
    {"plain_loop", "print('before')\nlocal n = 0\nwhile 1 do n = n + 1 end\nprint('after')",
     "before\n", "data/script.lua line 3"},
    {"loop_in_call_x", "function f() while 1 do end end\nwhile 1 do call(f, {}, 'x') end\nprint(1)", "",
     "data/script.lua line 1"},
    {"loop_in_dostring", "while 1 do\ndostring('while 1 do end')\nend",
     "", "string \"while 1 do end\" line 1"},
    {"loop_in_error_handler", "_ERRORMESSAGE = function(m) while 1 do end end\nerror('x')\nprint(1)", "",
     "data/script.lua line 1"},
    {"loop_in_sort_comparison", "t = {3, 2, 1}\nsort(t, function(a, b)\n while 1 do end end)", "",
     "data/script.lua line 3"},
    {"recursion_caught_again_and_again", "function f() f() end\nwhile 1 do call(f, {}, 'x') end", "",
     "data/script.lua line 1"},
};

class ScriptStopHangs : public ScriptStop, public testing::WithParamInterface<Hang> {};

TEST_P(ScriptStopHangs, TimeLimitEndsTheWholeScriptAndSaysWhere) {
    const Hang& h = GetParam();
    lua4::setScriptTimeLimit(0.2);
    double seconds = 0;
    const Output o = timed(h.script, seconds);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.out, h.out);
    // Other errors may have been reported on the way (the overflow of the recursion).
    const std::string report = std::string("script stopped after 0.2 s at ") + h.place + "\n";
    ASSERT_GE(o.err.size(), report.size()) << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - report.size()), report);
    EXPECT_EQ(lua4::scriptStopReport() + std::string("\n"), report);
    EXPECT_GE(seconds, 0.2);
    EXPECT_LT(seconds, 0.7);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptStopHangs, testing::ValuesIn(kHangs),
                         [](const testing::TestParamInfo<Hang>& i) { return std::string(i.param.name); });

TEST_F(ScriptStop, TheNextRunAfterATimeStopRunsAndAShortRunIsNotStopped) {
    lua4::setScriptTimeLimit(0.1);
    EXPECT_EQ(run("while 1 do end").status, LUA_ERRRUN);
    lua4::setScriptTimeLimit(5);
    const Output o = run("local n = 0 for i = 1, 200000 do n = n + i end print(n)\nerror('own')");
    EXPECT_EQ(o.out, "20000100000\n");
    EXPECT_EQ(o.err, "error: own\n");
    EXPECT_EQ(o.status, LUA_ERRRUN);
    EXPECT_STREQ(lua4::scriptStopReport(), "");
    EXPECT_EQ(lua4::scriptStopCause(), lua4::STOP_NONE);
}

TEST_F(ScriptStop, RequestFromAnotherThreadStopsAndStaysUntilCleared) {
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lua4::requestScriptStop(lua4::STOP_SIGTERM);
        lua4::requestScriptStop(lua4::STOP_SIGINT);  // the first cause is the one kept
    });
    double seconds = 0;
    Output o = timed("x = 1\nwhile 1 do x = x + 1 end", seconds);
    other.join();
    EXPECT_EQ(o.status, LUA_ERRRUN);
    EXPECT_EQ(o.err, "script stopped by SIGTERM at data/script.lua line 2\n");
    EXPECT_LT(seconds, 0.6);
    // A later run is stopped as well, as soon as it loops...
    o = run("for i = 1, 10000 do end print('not reached')");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "script stopped by SIGTERM at data/script.lua line 1\n");
    // ...until the request is cleared.
    lua4::clearScriptStop();
    o = run("for i = 1, 10000 do end print('reached')");
    EXPECT_EQ(o.out, "reached\n");
    EXPECT_EQ(o.status, 0);
}

std::atomic<int> g_polls{0};
const char* pollUntilFifth() { return ++g_polls >= 5 ? "Esc" : nullptr; }

TEST_F(ScriptStop, PollRunsAtABoundedRateAndItsReasonStops) {
    g_polls = 0;
    lua4::setScriptStopPoll(pollUntilFifth, 0.02);
    double seconds = 0;
    const Output o = timed("while 1 do end", seconds);
    EXPECT_EQ(o.err, "script stopped by Esc at data/script.lua line 1\n");
    EXPECT_EQ(g_polls, 5);
    // Five polls, the first at once, the others at least 20 ms apart.
    EXPECT_GE(seconds, 0.08);
    EXPECT_LT(seconds, 0.5);
}

TEST_F(ScriptStop, SignalsRequestAStopInsteadOfEndingTheProcess) {
    lua4::stopScriptsOnSignals();
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::raise(SIGINT);
    });
    const Output o = run("while 1 do end");
    other.join();
    EXPECT_EQ(o.err, "script stopped by SIGINT at data/script.lua line 1\n");
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// After the scripts, a signal ends the process again; before, it only asks for a stop.
TEST(ScriptStopSignals, EndStopOnSignalsGivesTheSignalsBackTheirDefault) {
    EXPECT_EXIT({
        lua4::clearScriptStop();
        lua4::stopScriptsOnSignals();
        std::raise(SIGTERM);
        std::exit(lua4::scriptStopCause() == lua4::STOP_SIGTERM ? 3 : 4);
    }, testing::ExitedWithCode(3), "");
    EXPECT_EXIT({
        lua4::stopScriptsOnSignals();
        lua4::endStopOnSignals();
        std::raise(SIGTERM);
        std::exit(0);
    }, testing::KilledBySignal(SIGTERM), "");
}

struct Recorded {
    const char* name;
    const char* script;
    const char* message;
    const char* place;
};

// What the overlay is given of a script's last error.
const Recorded kRecorded[] = {
    {"lua_error_with_its_line", "x = 1\nlocal t = nil\nt.x = 1", "attempt to index local `t' (a nil value)",
     "data/script.lua line 3"},
    {"c_function_error_at_its_caller", "x = 1\nerror('own')", "own", "data/script.lua line 2"},
    {"first_line_only", "error('one\\ntwo')", "one", "data/script.lua line 1"},
    {"last_of_several", "call(error, {'first'}, 'x')\nerror('second')", "second", "data/script.lua line 2"},
    {"syntax_error", "x = 1\nx = = 1", "<expression> expected;", "data/script.lua line 2"},
    {"no_error", "x = 1", "", ""},
};

class RecordedErrors : public ScriptStop, public testing::WithParamInterface<Recorded> {};

TEST_P(RecordedErrors, KeepsTheFirstLineAndThePlace) {
    const Recorded& c = GetParam();
    // A record of an earlier run never shows through.
    run("error('earlier')");
    run(c.script);
    const lua4::ScriptErrorRecord& r = lua4::lastScriptError();
    EXPECT_EQ(r.any, c.message[0] != '\0');
    EXPECT_STREQ(r.message, c.message);
    EXPECT_STREQ(r.place, c.place);
}

INSTANTIATE_TEST_SUITE_P(Scripts, RecordedErrors, testing::ValuesIn(kRecorded),
                         [](const testing::TestParamInfo<Recorded>& i) { return std::string(i.param.name); });

TEST_F(ScriptStop, AStopIsRecordedAsTheLastError) {
    lua4::setScriptTimeLimit(0.05);
    run("while 1 do end");
    EXPECT_STREQ(lua4::lastScriptError().message, "script stopped after 0.05 s at data/script.lua line 1");
}

}  // namespace
}  // namespace lua4test
