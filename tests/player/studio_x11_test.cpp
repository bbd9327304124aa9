// The studio through the real player on a private X server, driven by keys and the mouse as
// an author would: Tab grows the window around the unchanged picture with the timeline
// under it; a press on the ruler scrubs; M and S mute and solo layers.
#include <cmath>

#include "tests/player/studio_window.h"

namespace player {
namespace {

// The picture in the grown window is the picture without the studio, pixel for pixel
// (below the overlay's lines, whose frame rate changes); Tab again gives the window back.
TEST_F(Studio, TabGrowsTheWindowAroundTheSamePictureAndTabAgainShrinksIt) {
    const Picture before = server_->steadyPicture(server_->windowBox(window_), [](const Picture& p) {
        return p.width == kShowWidth && p.height == kShowHeight;
    }, 10);
    ASSERT_EQ(before.width, kShowWidth);
    openStudio();
    const Picture inside = steadyPicture([](const Picture& p) { return greenPixels(p) > 200; });
    EXPECT_EQ(differingPixels(before.crop(kBelowOverlay), inside.crop(kBelowOverlay), 0), 0);
    EXPECT_GT(redPixels(inside), 200);
    key("Tab");
    const Picture after = waitForPicture([](const Picture& p) { return p.height == kShowHeight; }, 10);
    EXPECT_EQ(after.width, kShowWidth);
    EXPECT_EQ(after.height, kShowHeight);
}

// A press on the ruler puts the show at that time, and dragging along it follows.
TEST_F(Studio, PressingAndDraggingOnTheRulerScrubs) {
    openStudio();
    for (const double t : {30.0, 45.0, 12.0}) {
        server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(t)) + " " +
                         std::to_string(rulerY_) + (t == 30.0 ? " mousedown 1" : ""));
        const Picture p = steadyPicture([&](const Picture& q) { return std::abs(shownTime(q) - t) < 0.6; });
        EXPECT_NEAR(shownTime(p), t, 0.6) << "the ruler at " << t << " s";
    }
    server_->xdotool("mouseup 1");
}

// M hides a layer and M again shows it; S draws a layer alone.
TEST_F(Studio, MuteAndSoloChangeWhatIsDrawn) {
    openStudio();
    struct Step {
        const char* what;
        int row, button;
        bool red, green;
    };
    const Step steps[] = {
        {"mute runner", 0, 0, false, true}, {"unmute runner", 0, 0, true, true},
        {"solo still", 1, 1, false, true},  {"solo runner too", 0, 1, true, true},
        {"unsolo still", 1, 1, true, false}, {"unsolo runner", 0, 1, true, true},
    };
    for (const Step& s : steps) {
        layerButton(s.row, s.button);
        const Picture p = steadyPicture([&](const Picture& q) {
            return (redPixels(q) > 200) == s.red && (greenPixels(q) > 200) == s.green;
        });
        EXPECT_EQ(redPixels(p) > 200, s.red) << s.what;
        EXPECT_EQ(greenPixels(p) > 200, s.green) << s.what;
    }
}

}  // namespace
}  // namespace player
