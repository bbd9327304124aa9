// The development keys' clock: key sequences at given application times against the show
// time and the music that follow. The show runs from 10 to 60, its music starts at 0.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/demo/show_clock.h"
#include "platform/win/win.h"

namespace {

constexpr float kStart = 10.0f, kEnd = 60.0f, kMusic = 0.5f;

struct Step {
    float appTime;
    UINT key;  // 0: no key, only the frame's loop check
};
struct Case {
    const char* name;
    std::vector<Step> steps;
    float atAppTime;   // read here, after the steps
    float showTime;
    float musicFrom;   // where the last music change started it; -1: silent after it
    bool changed;      // whether the music had to follow at all
};

// Runs the steps as the player does; the music change is taken at every step, so the last
// one taken is what the music does.
TEST(ShowClock, KeySequencesGiveShowTimeAndMusic) {
    const std::vector<Case> cases = {
        {"no key: start time + application time", {}, 3.0f, 13.0f, -1, false},
        {"Right", {{2, VK_RIGHT}}, 3.0f, 14.0f, kMusic + 13.0f, true},
        {"Left twice", {{5, VK_LEFT}, {5, VK_LEFT}}, 6.0f, 14.0f, kMusic + 13.0f, true},
        {"Left before the start stays at the start", {{0.5f, VK_LEFT}}, 1.0f, 10.5f, kMusic + 10.0f, true},
        {"Page Down, Page Up", {{1, VK_NEXT}, {2, VK_NEXT}, {3, VK_PRIOR}}, 3.0f, 23.0f, kMusic + 23.0f, true},
        {"Page Down past the end stops there, paused", {{1, VK_NEXT}, {1, VK_NEXT}, {1, VK_NEXT},
                                                       {1, VK_NEXT}, {1, VK_NEXT}, {1, VK_NEXT}}, 3.0f, 60.0f, -1, true},
        {"Right onto the end pauses too", {{1, VK_NEXT}, {1, VK_NEXT}, {1, VK_NEXT}, {1, VK_NEXT},
                                           {1, VK_NEXT}, {1, VK_RIGHT}}, 3.0f, 60.0f, -1, true},
        {"P after a seek to the end plays on past it", {{1, VK_NEXT}, {1, VK_NEXT}, {1, VK_NEXT}, {1, VK_NEXT},
                                                        {1, VK_NEXT}, {1, VK_NEXT}, {2, 'P'}}, 3.0f, 61.0f, kMusic + 60.0f, true},
        {"Home", {{7, VK_RIGHT}, {8, VK_HOME}}, 9.0f, 11.0f, kMusic + 10.0f, true},
        {"P pauses and keeps the time", {{4, 'P'}}, 9.0f, 14.0f, -1, true},
        {"P, P resumes where it stood", {{4, 'P'}, {9, 'P'}}, 10.0f, 15.0f, kMusic + 14.0f, true},
        {"seek while paused stays paused", {{4, 'P'}, {5, VK_RIGHT}, {6, VK_RIGHT}}, 8.0f, 16.0f, -1, true},
        {"paused seek, then resume", {{4, 'P'}, {5, VK_HOME}, {6, VK_RIGHT}, {7, 'P'}}, 8.0f, 12.0f, kMusic + 11.0f, true},
        {"half speed plays on from where the show is", {{2, VK_OEM_MINUS}}, 4.0f, 13.0f, kMusic + 12.0f, true},
        {"eighth speed is the slowest", {{2, VK_OEM_MINUS}, {2, VK_OEM_MINUS}, {2, VK_OEM_MINUS},
                                         {2, VK_OEM_MINUS}}, 10.0f, 13.0f, kMusic + 12.0f, true},
        {"back to speed 1 sounds where the show is", {{2, VK_OEM_MINUS}, {4, VK_OEM_PLUS}}, 5.0f, 14.0f, kMusic + 13.0f, true},
        {"speed never above 1", {{2, VK_OEM_PLUS}}, 4.0f, 14.0f, -1, false},
        {"loop jumps back at its end", {{1, VK_OEM_4}, {3, VK_OEM_6}, {3, 'L'}, {4, 0}, {5, 0}}, 6.0f, 13.0f, kMusic + 11.0f, true},
        {"loop off runs on", {{1, VK_OEM_4}, {3, VK_OEM_6}, {3, 'L'}, {3, 'L'}, {4, 0}}, 6.0f, 16.0f, -1, false},
        {"loop without a span does nothing", {{3, VK_OEM_4}, {1, VK_OEM_6}, {1, 'L'}, {6, 0}}, 6.0f, 16.0f, -1, false},
        {"other keys are not the clock's", {{2, 'A'}, {2, VK_SPACE}}, 3.0f, 13.0f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowClock clock;
        clock.restart(kStart, kEnd, kMusic);
        float musicFrom = -1;
        bool changed = false;
        for (const Step& s : c.steps) {
            if (s.key) {
                const bool mine = s.key != 'A' && s.key != VK_SPACE;
                EXPECT_EQ(clock.key(s.key, s.appTime), mine);
            } else {
                clock.loop(s.appTime);
            }
            if (clock.takeMusicChange()) {
                changed = true;
                musicFrom = clock.musicAudible() ? clock.musicPosition(s.appTime) : -1;
            }
        }
        EXPECT_FLOAT_EQ(clock.showTime(c.atAppTime), c.showTime);
        EXPECT_EQ(changed, c.changed);
        EXPECT_FLOAT_EQ(musicFrom, c.musicFrom);
    }
}

// A restart (Space, Space) goes back to the start time at speed 1, running, and keeps the
// author's loop.
TEST(ShowClock, RestartResetsTimeSpeedAndPauseButKeepsTheLoop) {
    ShowClock clock;
    clock.restart(kStart, kEnd, kMusic);
    clock.key(VK_OEM_4, 1);
    clock.key(VK_OEM_6, 2);
    clock.key('L', 2);
    clock.key(VK_OEM_MINUS, 2);
    clock.key('P', 3);
    clock.restart(5.0f, kEnd, kMusic);
    EXPECT_FLOAT_EQ(clock.showTime(2), 7.0f);
    EXPECT_FALSE(clock.paused());
    EXPECT_EQ(clock.speed(), 1.0f);
    EXPECT_TRUE(clock.musicAudible());
    EXPECT_FALSE(clock.takeMusicChange());
    EXPECT_TRUE(clock.loopOn());
    EXPECT_FLOAT_EQ(clock.loopStart(), 11.0f);
    EXPECT_FLOAT_EQ(clock.loopEnd(), 12.0f);
}

// A reload that keeps the time (DEMO_RELOAD=keep-time) goes on at the show time it had,
// within the new script's start and end times, with its pause and speed; the music follows
// from music start time + that time, with the new music start.
TEST(ShowClock, RestartAtKeepsTheTimeWithinTheNewTimesAndThePauseAndSpeed) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;  // at application time 5, before the reload
        float start, end, music;  // the reloaded script's
        float showTime;           // at application time 0 after the reload
        float musicFrom;          // -1: silent
        float showTimeLater;      // at application time 2
    };
    const Case cases[] = {
        {"same times", {}, kStart, kEnd, kMusic, 15.0f, kMusic + 15.0f, 17.0f},
        {"new music start", {}, kStart, kEnd, 2.0f, 15.0f, 17.0f, 17.0f},
        {"start time moved past it", {}, 20.0f, kEnd, kMusic, 20.0f, kMusic + 20.0f, 22.0f},
        {"end time moved before it", {}, kStart, 12.0f, kMusic, 12.0f, kMusic + 12.0f, 14.0f},
        {"paused stays paused", {'P'}, kStart, kEnd, kMusic, 15.0f, -1, 15.0f},
        {"half speed stays half, and sounds", {VK_OEM_MINUS}, kStart, kEnd, kMusic, 15.0f, kMusic + 15.0f, 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowClock clock;
        clock.restart(kStart, kEnd, kMusic);
        for (UINT key : c.keys) clock.key(key, 5);
        clock.takeMusicChange();
        clock.restartAt(c.start, c.end, c.music, clock.showTime(5));
        EXPECT_FLOAT_EQ(clock.showTime(0), c.showTime);
        ASSERT_TRUE(clock.takeMusicChange());
        EXPECT_FLOAT_EQ(clock.musicAudible() ? clock.musicPosition(0) : -1, c.musicFrom);
        EXPECT_FLOAT_EQ(clock.showTime(2), c.showTimeLater);
    }
}

}  // namespace

// Following the sound, frame by frame (60 a second), from the music's start: the sound
// device runs `rate` times the application clock, and half a second in its sound moves by
// `offset` (a device that lost or gained time). The show takes the device's pace, meets the
// sound again within the slew's reach, never steps back, and a sound far off is met at once.
TEST(ShowClockFollow, TakesTheDevicesPaceAndMeetsItsTimeWithoutSteppingBack) {
    struct FollowCase {
        const char* name;
        double rate, offset;
        float within;   // seconds after the move from which show and sound agree to 1 ms
    };
    const FollowCase cases[] = {
        {"a device 0.4 % fast", 1.004, 0.0, 0.0f},
        {"the disk driver at 4.6 times", 4.6, 0.0, 0.0f},
        {"sound 30 ms ahead", 1.0, 0.030, 0.35f},
        {"sound 30 ms behind", 1.0, -0.030, 0.35f},
        {"sound 2 s ahead (the device stalled)", 1.0, 2.0, 1.0f / 60},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowClock clock;
        clock.restart(kStart, kEnd, kMusic);
        clock.awaitSound(0.0f);
        double previous = clock.showTime(0.0f), worst = 0;
        for (int frame = 1; frame <= 120; ++frame) {
            const float app = float(frame) / 60;
            const double heard = kStart + app * c.rate + (app >= 0.5f ? c.offset : 0.0);
            clock.follow(app, heard, c.rate);
            const double shown = clock.showTime(app);
            EXPECT_GE(shown, previous) << "frame " << frame;
            previous = shown;
            if (app < 0.5f || app > 0.5f + c.within + 1e-4f) worst = std::max(worst, std::abs(shown - heard));
        }
        EXPECT_LT(worst, 0.001);
    }
}

// After a start the show stands at its time until the sound is heard, and starts there; a
// sound that never comes lets it go on after the wait's limit. Any key goes back to the
// application clock's pace.
TEST(ShowClockFollow, AwaitsTheFirstSoundAndGivesUpAfterTheLimit) {
    ShowClock clock;
    clock.restart(kStart, kEnd, kMusic);
    clock.awaitSound(1.0f);
    clock.noSound(1.2f);
    EXPECT_FLOAT_EQ(clock.showTime(1.2f), 11.0f);
    clock.follow(1.3f, 11.002, 2.0);
    EXPECT_FLOAT_EQ(clock.showTime(1.3f), 11.002f);
    EXPECT_NEAR(clock.showTime(1.4f), 11.202f, 1e-4);  // at the device's pace
    clock.key(VK_RIGHT, 1.4f);
    EXPECT_NEAR(clock.showTime(1.5f), 12.302f, 1e-4);  // the application clock's again

    clock.awaitSound(2.0f);
    const float held = clock.showTime(2.0f);
    clock.noSound(2.0f + ShowClock::kAwaitLimit * 0.9f);
    EXPECT_FLOAT_EQ(clock.showTime(2.4f), held);
    clock.noSound(2.0f + ShowClock::kAwaitLimit);
    EXPECT_NEAR(clock.showTime(3.0f + ShowClock::kAwaitLimit), held + 1.0f, 1e-4);
}
