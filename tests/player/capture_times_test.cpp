// demo-capture with show times it cannot step through: times that are not finite (0/0, 1e39
// as a single-precision float, -1/0) or too far apart say what is wrong, write no frame and
// exit 1; far but reachable times are captured.
#include <gtest/gtest.h>

#include <string>

#include "tests/player/show_folder.h"

namespace player {
namespace {

struct TimesCase {
    const char* name;
    const char* script;
    const char* args;
    const char* message;  // on standard error; "" for a capture that succeeds
};

const TimesCase kTimes[] = {
    {"nan_start", "setstarttime(0/0)", "--fps 10",
     "the show's start time (setstarttime) is nan: no show time can be stepped to from it"},
    {"float_infinite_start", "setstarttime(1e39)", "--fps 10",
     "the show's start time (setstarttime) is inf: no show time can be stepped to from it"},
    {"nan_start_at", "setstarttime(0/0)", "--at 1", "the show's start time (setstarttime) is nan"},
    {"minus_infinite_end", "setendtime(-1/0)", "--fps 10",
     "the show is over before its first frame: its end time (setendtime) -inf lies before its "
     "start time 0"},
    {"end_before_start", "setstarttime(5) setendtime(2)", "--fps 10",
     "its end time (setendtime) 2 lies before its start time 5"},
    {"infinite_end", "setendtime(1/0)", "--fps 10",
     "the show's end time (setendtime) is inf: give --to to say where the capture ends"},
    {"nan_end", "setendtime(0/0)", "--fps 10", "the show's end time (setendtime) is nan"},
    {"span_too_far", "setstarttime(-1e30) setendtime(1e30)", "--fps 10",
     "the span from -1e+30 to 1e+30 lies too far from the show's start time to step through"},
    {"at_too_far", "setstarttime(-1e30) setendtime(1e30)", "--at 1",
     "show time 1 lies too far from the show's start time -1e+30 to step to"},
    {"to_before_from", "setendtime(10)", "--from 3 --to 2", "--to 2 lies before --from 3"},
    // Reachable however large, and music that starts at a time that is not finite.
    {"far_but_finite", "setstarttime(1e6) setendtime(1e6 + 0.1)", "--fps 10", ""},
    {"infinite_end_with_to", "setendtime(1/0)", "--to 0.1 --fps 10", ""},
    {"nan_music_start", "setmusicstarttime(0/0) setendtime(0.1)", "--fps 10", ""},
};

TEST(CaptureTimes, UnreachableTimesAreRefusedWithTheReason) {
    for (const TimesCase& c : kTimes) {
        SCOPED_TRACE(c.name);
        ShowFolder show;
        show.script(std::string(c.script) + " setclearcolor(0, 0, 255, 255)\n");
        const RunResult r = show.capture(c.args);
        ASSERT_TRUE(r.exited);
        const bool fails = *c.message != '\0';
        EXPECT_EQ(r.exitCode, fails ? 1 : 0) << r.err;
        if (fails) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.err.rfind("demo-capture: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find("did not run"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(show / "out/frame-000000.png"));
        } else {
            EXPECT_TRUE(fs::exists(show / "out/frame-000001.png")) << r.err;
            EXPECT_FALSE(fs::exists(show / "out/frame-000002.png")) << r.err;
        }
    }
}

}  // namespace
}  // namespace player
