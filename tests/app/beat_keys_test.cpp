// The beat grid in the player: the overlay's time line and the beat keys, from demo.ini's
// tempo and from a beats file beside the script.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/win.h"
#include "tests/app/demo_app_fixture.h"

namespace {

// The music starts at 1 s: show time t is music time 1 + t.
const char* const kShow = "setmusicstarttime(1) setstarttime(0) setendtime(50)\n";

class BeatKeys : public DemoAppTest {
protected:
    void frame(double seconds = 0.0) {
        advance(seconds);
        ASSERT_EQ(app_->renderFrame(), S_OK);
    }
    void press(UINT key) {
        app_->msgProc(nullptr, WM_KEYDOWN, key, 0);
        frame(0.01);  // a frame is drawn only when the clock moved
    }
    std::string line() const { return app_->timeLine(); }
};

// 120 bpm from music time 0: show time 0 is music time 1, beat 2 of bar 1. The keys move
// by a beat, held at the start time; P holds the time (the frames' 10 ms do not move it).
TEST_F(BeatKeys, DemoIniTempoGivesBarAndBeatAndTheKeysMoveByBeats) {
    ASSERT_TRUE(openShow("beats-ini", kShow));
    app_->tempoBpm = 120;
    frame(0.1);
    ASSERT_TRUE(app_->beatGrid().known());
    EXPECT_EQ(line(), "Total time: 0.000000 bar 1 beat 3");
    press('P');
    const struct {
        UINT key;
        const char* line;
    } steps[] = {
        {VK_OEM_PERIOD, "Total time: 0.500000 bar 1 beat 4"},
        {VK_OEM_PERIOD, "Total time: 1.000000 bar 2 beat 1"},
        {VK_OEM_PERIOD, "Total time: 1.500000 bar 2 beat 2"},
        {VK_OEM_COMMA, "Total time: 1.000000 bar 2 beat 1"},
        {VK_OEM_COMMA, "Total time: 0.500000 bar 1 beat 4"},
        {VK_OEM_COMMA, "Total time: 0.000000 bar 1 beat 3"},
        {VK_OEM_COMMA, "Total time: 0.000000 bar 1 beat 3"},  // the start time holds
    };
    for (const auto& s : steps) {
        press(s.key);
        EXPECT_EQ(line(), s.line);
    }
}

TEST_F(BeatKeys, BeatsFileBesideTheScriptGivesTheGridAndABrokenOneIsReported) {
    ASSERT_TRUE(openShow("beats-file", kShow));
    folder_->write("data/beats.lua", "bpm = 60\nmeter = 3\nbeats = {2, 3, 4, 5}\nbars = {3}\n");
    frame(0.1);
    frame(1.0);
    // Music time 2: the beat before the first bar, in bar 0.
    EXPECT_EQ(line(), "Total time: 1.000000 bar 0 beat 3");
    EXPECT_EQ(app_->loadReport().lineCount(), 0);

    app_.reset();
    ASSERT_TRUE(openShow("beats-file-broken", kShow));
    folder_->write("data/beats.lua", "beats = {2, 3");
    testing::internal::CaptureStderr();
    frame(0.1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app_->beatGrid().known());
    EXPECT_EQ(line(), "Total time: 0.000000");
    ASSERT_EQ(app_->loadReport().lineCount(), 1);
    EXPECT_EQ(std::string(app_->loadReport().line(0)), "Failed to read beats data/beats.lua: a table is not closed");
    EXPECT_NE(err.find("Failed to read beats data/beats.lua: a table is not closed\n"), std::string::npos) << err;
    // Without a grid the beat keys do nothing.
    press('P');
    press(VK_OEM_PERIOD);
    EXPECT_EQ(line(), "Total time: 0.000000");
}

}  // namespace
