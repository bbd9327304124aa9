/*
 * Stops a running script from outside by turning a stop request into a Lua error. Signals, the
 * time limit, the poll and direct callers all set one atomic cause, and the count hook reads it on
 * the script's thread. The first check that sees a cause prints a single report and raises the
 * error. Limits and poll are set beforehand; beginScriptRun then fixes the deadline, and
 * guardScript puts the hook on the state.
 */
#include "platform/lua4/script_stop.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <lua.hpp>

#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/script_errors.h"

namespace lua4 {

namespace {

// The hook runs every kStopCheckInstructions instructions; the call-depth limit counts on
// this period too (see runtime.cpp).
constexpr int kStopCheckInstructions = 1000;

// Once set, the cause stays until it is cleared, so a script that catches the error with pcall
// gets it again at the next check.
std::atomic<int> g_cause{STOP_NONE};
static_assert(std::atomic<int>::is_always_lock_free, "requests come from signal handlers");

// Settings and the state of the current run: the script's thread only.
double g_limit = 0;
ScriptStopPoll g_poll = nullptr;
// In nanoseconds; 0 polls at each hook check.
std::int64_t g_pollInterval = 0;
std::int64_t g_nextPoll = 0;
std::int64_t g_runStart = 0;
std::int64_t g_deadline = 0;  // 0: none
// Holds the poll's own pointer, not a copy, so that text must stay valid until the report is
// formatted.
const char* g_pollReason = "";
bool g_reported = false;
char g_report[192] = "";

std::int64_t nowNs() {
    // The monotonic clock keeps changes to the system time from moving the deadline.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool watching() { return g_deadline != 0 || g_poll; }

// Where the script runs now, as "data/script.lua line 3"; "" without a Lua frame.
void describePlace(lua_State* L, char* out, std::size_t size) {
    lua_Debug ar;
    out[0] = '\0';
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "Sl", &ar)) return;
    const char* src = ar.short_src;
    std::size_t len = std::strlen(src);
    // Chunks from files are named "file `NAME'"; the name alone reads better here.
    if (std::strncmp(src, "file `", 6) == 0 && len > 7 && src[len - 1] == '\'') {
        // For "file `a.lua'" the length is 12: skipping 6 characters and dropping the closing
        // quote leaves the 5 of "a.lua".
        src += 6;
        len -= 7;
    }
    if (ar.currentline > 0)
        std::snprintf(out, size, "%.*s line %d", int(len), src, ar.currentline);
    else
        std::snprintf(out, size, "%.*s", int(len), src);
}

void formatReport(lua_State* L, int cause) {
    char place[160];
    describePlace(L, place, sizeof place);
    char why[64];
    switch (cause) {
        case STOP_TIME: std::snprintf(why, sizeof why, "after %g s", g_limit); break;
        case STOP_SIGINT: std::snprintf(why, sizeof why, "by SIGINT"); break;
        case STOP_SIGTERM: std::snprintf(why, sizeof why, "by SIGTERM"); break;
        default: std::snprintf(why, sizeof why, "by %s", g_pollReason); break;
    }
    std::snprintf(g_report, sizeof g_report, "script stopped %s%s%s", why,
                  place[0] ? " at " : "", place);
}

[[noreturn]] void raiseStop(lua_State* L, int cause) {
    if (!g_reported) {
        formatReport(L, cause);
        g_reported = true;
        // The report already contains the place, so no state is passed to look one up.
        recordScriptError(nullptr, g_report, nullptr, 0);
        // Flushing first puts the script's own output ahead of the report on a shared console.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", g_report);
    }
    lua_pushnil(L);  // an error nobody reports: the line above said it
    lua_error(L);
    __builtin_unreachable();
}

int pendingCause() {
    int cause = g_cause.load(std::memory_order_relaxed);
    // A cause already set, or nothing to watch, avoids reading the clock.
    if (cause != STOP_NONE || !watching()) return cause;
    const std::int64_t now = nowNs();
    if (g_deadline && now > g_deadline) {
        cause = STOP_TIME;
    } else if (g_poll && now >= g_nextPoll) {
        // Counted from now rather than from the missed time, so a late check does not lead to a
        // burst of polls.
        g_nextPoll = now + g_pollInterval;
        if (const char* reason = g_poll()) {
            g_pollReason = reason;
            cause = STOP_WINDOW;
        }
    }
    if (cause != STOP_NONE) requestScriptStop(ScriptStopCause(cause));
    // Reads the cause back because a signal may have set another one first; the report must name
    // the one that won.
    return g_cause.load(std::memory_order_relaxed);
}

void guardHook(lua_State* L, lua_Debug*) {
    // A stop goes before the depth check, so deep recursion cannot hide it behind "stack
    // overflow".
    if (int cause = pendingCause()) raiseStop(L, cause);
    checkCallDepth(L);
}

void onSignal(int signo) { requestScriptStop(signo == SIGINT ? STOP_SIGINT : STOP_SIGTERM); }

}  // namespace

// Touches only the atomic, so signal handlers can call it. The script notices at its next hook
// check.
void requestScriptStop(ScriptStopCause cause) {
    int none = STOP_NONE;
    // The first cause is the one reported.
    g_cause.compare_exchange_strong(none, cause, std::memory_order_relaxed);
}

ScriptStopCause scriptStopCause() { return ScriptStopCause(g_cause.load()); }

void clearScriptStop() {
    g_cause.store(STOP_NONE);
    g_reported = false;
    g_report[0] = '\0';
}

// Takes effect at the next beginScriptRun, which computes the deadline. Zero or less means no
// limit.
void setScriptTimeLimit(double seconds) { g_limit = seconds > 0 ? seconds : 0; }

void setScriptStopPoll(ScriptStopPoll poll, double interval) {
    g_poll = poll;
    g_pollInterval = std::int64_t(interval > 0 ? interval * 1e9 : 0);
    // Makes the next check poll at once instead of waiting out an interval.
    g_nextPoll = 0;
}

void stopScriptsOnSignals() {
#ifdef _WIN32
    std::signal(SIGINT, onSignal);  // Ctrl+C in the console
    std::signal(SIGTERM, onSignal);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls such as read resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

// Restores the default action, not whatever handler was installed earlier.
void endStopOnSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

const char* scriptStopReport() { return g_report; }

void beginScriptRun() {
    // Only a time stop belongs to the previous run. A signal or poll cause survives and ends the
    // new run at its first check.
    int timeStop = STOP_TIME;
    g_cause.compare_exchange_strong(timeStop, STOP_NONE);
    g_reported = false;
    g_report[0] = '\0';
    clearScriptError();
    g_runStart = nowNs();
    // A limit beyond any run's length is no limit (and keeps the sum in range).
    g_deadline = g_limit > 0 && g_limit < 1e9 ? g_runStart + std::int64_t(g_limit * 1e9) : 0;
    g_nextPoll = 0;
}

// Replaces the hook of limitCallDepth, whose check guardHook repeats at the same period. It fires
// between Lua instructions, so a running C function finishes first.
void guardScript(lua_State* L) { lua_sethook(L, guardHook, LUA_MASKCOUNT, kStopCheckInstructions); }

}  // namespace lua4
