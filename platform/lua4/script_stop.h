// Stopping a running script from outside: a time limit, a signal, the window's owner.
//
// Every state made by lua_open carries a count hook (see guardScript) that looks at a
// process-wide stop request. Once a request is there, the running script is ended at its
// next check: the hook prints "script stopped after 10 s at data/script.lua line 3" (or "by
// SIGINT", "by Esc", ...) on standard error once, and raises an error that nobody reports;
// protected calls inside the script (call, dofile, dostring) pass it on, so the outermost
// lua_dofile / lua_dobuffer / lua_dostring returns LUA_ERRRUN.
//
// A request made by the time limit belongs to one run and is dropped when the next
// outermost run begins; any other request stays until clearScriptStop.
#pragma once

struct lua_State;

namespace lua4 {

enum ScriptStopCause : int {
    STOP_NONE = 0,
    STOP_TIME,     // the run took longer than the time limit
    STOP_SIGINT,
    STOP_SIGTERM,
    STOP_WINDOW,   // the owner's poll function asked for it (its text says why)
};

// Asks the running script (and any later one) to stop. Safe in a signal handler.
void requestScriptStop(ScriptStopCause cause);
ScriptStopCause scriptStopCause();
// Forgets any request; the next run is not stopped.
void clearScriptStop();

// Outermost runs longer than `seconds` are stopped; 0 or less: no limit.
void setScriptTimeLimit(double seconds);
// The limit the tools set unless told otherwise (their --script-time).
constexpr double kDefaultScriptTimeLimit = 10.0;

// While a script runs, `poll` is called at most every `interval` seconds on the script's
// thread (to keep a window served, for example). A non-null result stops the script with
// STOP_WINDOW and names the reason ("Esc"); the text must live on. Null `poll`: none.
using ScriptStopPoll = const char* (*)();
void setScriptStopPoll(ScriptStopPoll poll, double interval);

// SIGINT and SIGTERM request a stop (STOP_SIGINT, STOP_SIGTERM) instead of ending the
// process; for tools, which then end on their own terms.
void stopScriptsOnSignals();
// Back to the default dispositions once no script runs any more, so that what the tool does
// afterwards ends on SIGINT and SIGTERM as any program does.
void endStopOnSignals();

// The text printed for the last stop, "" when none happened since clearScriptStop.
const char* scriptStopReport();

// Marks the start of an outermost run (the time limit counts from here).
void beginScriptRun();

// Installs the state's count hook: the stop check and the call-depth limit (see
// limitCallDepth). Replaces any other hook of `L`.
void guardScript(lua_State* L);

}  // namespace lua4
