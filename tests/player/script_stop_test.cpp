// Scripts that never end: demo-check and demo-capture stop them at --script-time and on
// SIGINT and SIGTERM, saying where the script was, and exit 1; the player stops them on Esc,
// Alt+F4, closing the window, SIGINT and SIGTERM, and then ends as it does for Esc. What the
// script printed before it hung reaches a file line by line.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"
#include "tools/demo-capture/capture_options.h"

namespace player {
namespace {

using Clock = std::chrono::steady_clock;

// Line 3 loops for ever; line 1 has printed by then.
constexpr const char* kHangingScript =
    "print(\"before the loop\")\nlocal n = 0\nwhile 1 do n = n + 1 end\n";
constexpr const char* kHangPlace = " at data/script.lua line 3";

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Waits up to `seconds` for `text` in what the program wrote on standard output so far.
bool waitForOutput(Process& p, const std::string& text, double seconds) {
    const auto start = Clock::now();
    while (since(start) < seconds) {
        if (p.outputSoFar().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::string> toolArgs(const std::string& tool, const std::string& extra) {
    std::vector<std::string> argv{std::string(DEMO_BIN_DIR) + "/" + tool};
    if (tool == "demo-capture") argv.insert(argv.end(), {"--out", "out", "--at", "1"});
    if (!extra.empty()) argv.push_back("--script-time"), argv.push_back(extra);
    return argv;
}

const EnvChanges kToolEnv{"DEMO_ARCHIVE_PASSWORD", "SDL_AUDIODRIVER=dummy"};

struct ToolStop {
    const char* tool;
    const char* scriptTime;  // --script-time, or "" for the default
    int signal;              // sent once the script printed; 0: the limit stops it
    const char* report;
};

const ToolStop kToolStops[] = {
    {"demo-check", "0.5", 0, "script stopped after 0.5 s"},
    {"demo-check", "", SIGINT, "script stopped by SIGINT"},
    {"demo-check", "", SIGTERM, "script stopped by SIGTERM"},
    {"demo-capture", "0.5", 0, "script stopped after 0.5 s"},
    {"demo-capture", "", SIGINT, "script stopped by SIGINT"},
    {"demo-capture", "", SIGTERM, "script stopped by SIGTERM"},
};

class ToolScriptStop : public testing::TestWithParam<ToolStop> {};

TEST_P(ToolScriptStop, StopsTheScriptSaysWhereAndExitsOne) {
    const ToolStop& c = GetParam();
    ShowFolder show;
    show.script(kHangingScript);
    Process p(show.path(), toolArgs(c.tool, c.scriptTime), kToolEnv);
    ASSERT_TRUE(p.started());
    // Printed before the loop and written to the file at once, though nobody flushed it.
    ASSERT_TRUE(waitForOutput(p, "before the loop\n", 10)) << p.outputSoFar();
    const auto stopAt = Clock::now();
    if (c.signal == SIGINT) p.interrupt();
    if (c.signal == SIGTERM) p.terminate();
    // The limit counts from the script's start, which lies before the print.
    ASSERT_TRUE(p.waitFor(2.0)) << "still running " << since(stopAt) << " s after the stop";
    const RunResult r = p.result();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(std::string(c.report) + kHangPlace + "\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolScriptStop, testing::ValuesIn(kToolStops),
                         [](const testing::TestParamInfo<ToolStop>& i) {
                             std::string name = std::string(i.param.tool) + "_" +
                                                (i.param.signal == SIGINT    ? "sigint"
                                                 : i.param.signal == SIGTERM ? "sigterm"
                                                                             : "limit");
                             for (char& ch : name) if (ch == '-') ch = '_';
                             return name;
                         });

// The default limit is the one README and both tools' help give, taken by both from one
// place; it is not waited for here (a hanging script under the default is stopped by a
// signal above, so no smaller limit is in force). Zero: a long script runs to its end.
TEST(ToolScriptTime, DefaultLimitIsTenSecondsAndZeroMeansNone) {
    EXPECT_EQ(lua4::kDefaultScriptTimeLimit, 10.0);
    const char* const argv[] = {"demo-capture", "--out", "out"};
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parseCaptureOptions(3, argv, options, error)) << error;
    EXPECT_EQ(options.scriptTime, lua4::kDefaultScriptTimeLimit);
    ShowFolder show;
    for (const char* tool : {"demo-check", "demo-capture"}) {
        const RunResult help = runProgram(show.path(), {std::string(DEMO_BIN_DIR) + "/" + tool, "--help"}, kToolEnv, 10);
        std::string text = help.out + help.err;
        for (std::size_t at; (at = text.find("\n ")) != std::string::npos;) text.replace(at, 2, " ");
        for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.replace(at, 2, " ");
        EXPECT_NE(text.find("--script-time S stop the script when it runs longer than S seconds (default 10;"),
                  std::string::npos) << tool << ": " << text;
    }
    show.script("local n = 0\nfor i = 1, 3000000 do n = n + 1 end\nprint('done')\n");
    const RunResult r = runProgram(show.path(), toolArgs("demo-check", "0"), kToolEnv, 60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("done\n"), std::string::npos);
}

TEST(ToolScriptTime, RefusesALimitThatIsNoNumber) {
    ShowFolder show;
    show.script("print('x')\n");
    for (const char* bad : {"-1", "abc", "nan"}) {
        EXPECT_EQ(runProgram(show.path(), toolArgs("demo-check", bad), kToolEnv, 10).exitCode, 2) << bad;
        EXPECT_EQ(runProgram(show.path(), toolArgs("demo-capture", bad), kToolEnv, 10).exitCode, 1) << bad;
    }
}

// --- The player in a window --------------------------------------------------------------

// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
bool closeWindow(const XServer& server, const std::string& window) {
    Display* d = XOpenDisplay(server.display().c_str());
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(window);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
    XCloseDisplay(d);
    return sent;
}

struct PlayerStop {
    const char* name;
    std::function<bool(const XServer&, const std::string&, Process&)> act;
    const char* report;
};

const PlayerStop kPlayerStops[] = {
    {"esc", [](const XServer& x, const std::string& w, Process&) { return x.key(w, "Escape"); },
     "script stopped by Esc"},
    {"alt_f4", [](const XServer& x, const std::string& w, Process&) { return x.key(w, "alt+F4"); },
     "script stopped by Alt+F4"},
    {"close_window", [](const XServer& x, const std::string& w, Process&) { return closeWindow(x, w); },
     "script stopped by closing the window"},
    {"sigint", [](const XServer&, const std::string&, Process& p) { p.interrupt(); return true; },
     "script stopped by a quit request"},
    {"sigterm", [](const XServer&, const std::string&, Process& p) { p.terminate(); return true; },
     "script stopped by a quit request"},
};

class PlayerScriptStop : public testing::TestWithParam<PlayerStop> {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<XServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
    }
    static std::unique_ptr<XServer> server_;
};

std::unique_ptr<XServer> PlayerScriptStop::server_;

TEST_P(PlayerScriptStop, StopsTheScriptAndEndsAsForEsc) {
    const PlayerStop& c = GetParam();
    ShowFolder show;
    show.script(kHangingScript);
    Process p(show.path(), {demoProgram()},
              {server_->displayEnv(), "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"});
    const std::string window = server_->waitForWindow("Talvor Application", 15);
    ASSERT_FALSE(window.empty()) << p.outputSoFar();
    ASSERT_TRUE(waitForOutput(p, "before the loop\n", 10)) << p.outputSoFar();
    // Still in the loop half a second later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(p.running());
    const auto stopAt = Clock::now();
    ASSERT_TRUE(c.act(*server_, window, p));
    ASSERT_TRUE(p.waitFor(2.0)) << "still running " << since(stopAt) << " s after the request";
    const RunResult r = p.result();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find(std::string(c.report) + kHangPlace + "\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Requests, PlayerScriptStop, testing::ValuesIn(kPlayerStops),
                         [](const testing::TestParamInfo<PlayerStop>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace player
