// demo-capture's --at pictures and spans at the edges of the show: times outside the show
// are skipped with a word while the others are still written, --from past the end says
// so, two times that would share a file name are refused, and the overlay of an --at
// picture shows the capture step's frame rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"

namespace player {
namespace {

struct EdgeCase {
    const char* name;
    const char* script;
    const char* args;
    const char* message;                // on standard error
    std::vector<const char*> written;   // files in out/
    std::vector<const char*> missing;
};

const EdgeCase kEdges[] = {
    {"at_past_the_end", "setendtime(10)", "--at 1 --at 12 --at 2",
     "show time 12 lies past the show's end time 10: skipped",
     {"at-1.000.png", "at-2.000.png"}, {"at-12.000.png"}},
    {"at_before_the_start", "setstarttime(5) setendtime(10)", "--at 1 --at 6",
     "show time 1 lies before the show's start time 5: skipped", {"at-6.000.png"},
     {"at-1.000.png"}},
    {"from_past_the_end", "setendtime(10)", "--from 12 --fps 10",
     "--from 12 lies past the show's end time 10", {}, {"frame-000000.png"}},
    {"same_file_name", "setendtime(10)", "--at 1 --at 3 --at 1.0004",
     "--at 1 and --at 1.0004 would both be written as at-1.000.png", {},
     {"at-1.000.png", "at-3.000.png"}},
};

TEST(CaptureEdges, TimesOutsideTheShowAndClashingNames) {
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(c.name);
        ShowFolder show;
        show.script(std::string(c.script) + " setclearcolor(0, 0, 255, 255)\n");
        const RunResult r = show.capture(c.args);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        for (const char* f : c.written) {
            const Picture p = loadPng(show / (std::string("out/") + f));
            ASSERT_TRUE(p.valid()) << f << "\n" << r.err;
            EXPECT_EQ(p.at(300, 300), 0x0000FFu) << f;
        }
        for (const char* f : c.missing) EXPECT_FALSE(fs::exists(show / "out" / f)) << f;
    }
}

// The overlay's rate lines (fps and the statistics line), below the show time line.
Picture rateLines(const Picture& p) { return p.crop({0, 16, 300, 46}); }

TEST(CaptureEdges, AtPicturesShowTheStepsFrameRate) {
    ShowFolder show;
    show.script("setclearcolor(0, 0, 0, 255) setendtime(10)\n");
    ASSERT_EQ(show.capture("--size 320x240 --fps 25 --to 0.6").exitCode, 0);
    const Picture sequence = loadPng(show / "out/frame-000012.png");  // 0.48 s
    ASSERT_EQ(show.capture("--size 320x240 --fps 25 --at 5.48").exitCode, 0);
    const Picture at25 = loadPng(show / "out/at-5.480.png");
    ASSERT_EQ(show.capture("--size 320x240 --fps 10 --at 5.48").exitCode, 0);
    const Picture at10 = loadPng(show / "out/at-5.480.png");
    ASSERT_TRUE(sequence.valid() && at25.valid() && at10.valid());
    // The rate lines are drawn at all, and say what the sequence at the same step says.
    EXPECT_GT(rateLines(at25).count([](std::uint32_t c) { return (c >> 8 & 0xFF) > 0x80; }), 30);
    EXPECT_EQ(rateLines(at25).px, rateLines(sequence).px);
    EXPECT_NE(rateLines(at10).px, rateLines(at25).px);
}

}  // namespace
}  // namespace player
