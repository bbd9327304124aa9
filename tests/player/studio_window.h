// The player with its studio open on a private X server: the show of the studio's tests,
// and the places of the panel (the ruler, the rows) found in the window's picture by their
// colours.
#pragma once
#include <cmath>

#include "tests/player/player_window.h"

namespace player {

inline constexpr std::uint32_t kRulerBack = 0x2A2A30, kRowBack = 0x1E1E22, kRowBackAlt = 0x242429;
inline constexpr int kShowWidth = 640, kShowHeight = 480;

// 0 to 60 s on blue: a red 16 x 16 square at y 300 whose centre is at x = 100 + 10 x show time
// (layer "runner", keys at 0, 30 and 60 s), and a green one standing at 320, 100 (layer
// "still").
inline const char* const kStudioShow =
    "setstarttime(0) setendtime(60) setclearcolor(0, 0, 255, 255)\n"
    "runner = layer(0) start(0, runner) setimagescale(0, runner, 0.0625, 0.0625)\n"
    "setimagecolor(0, runner, 255, 0, 0, 255) setimagepos(0, runner, 100, 300) setimagepos(30, runner, 400, 300) setimagepos(60, runner, 700, 300)\n"
    "still = layer(0) start(0, still) setimagescale(0, still, 0.0625, 0.0625)\n"
    "setimagecolor(0, still, 0, 255, 0, 255) setimagepos(0, still, 320, 100)\n";

// Counted below the overlay's lines, which are green too.
inline const Box kBelowOverlay{0, 60, kShowWidth, kShowHeight};
inline int redPixels(const Picture& p) { return p.count(nearTo(kRed, 0x30), kBelowOverlay); }
inline int greenPixels(const Picture& p) { return p.count(nearTo(kGreen, 0x30), kBelowOverlay); }
// The show time the red square stands for; NaN unless it is whole on the picture.
inline double shownTime(const Picture& p) {
    const Box b = p.bounds(nearTo(kRed, 0x30));
    if (std::abs(b.x1 - b.x0 - 16) > 1 || std::abs(b.y1 - b.y0 - 16) > 1) return std::nan("");
    return ((b.x0 + b.x1) / 2.0 - 100.0) / 10.0;
}

class Studio : public PlayerWindow {
protected:
    // The grown window needs a screen taller than the default one.
    static void SetUpTestSuite() { server_ = std::make_unique<XServer>(std::vector<std::string>{"1280x1024x24"}); }

    virtual std::string script() const { return kStudioShow; }
    void SetUp() override {
        PlayerWindow::SetUp();
        if (IsSkipped()) return;
        show_.script(script());
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_GT(greenPixels(waitForPicture([](const Picture& p) { return greenPixels(p) > 200; }, 15)), 200)
            << "the show did not start";
        key("p");  // paused: every picture of a time is the same
    }
    // Tab, then the grown window's picture once the panel's ruler is on it.
    Picture openStudio() {
        key("Tab");
        Picture p = waitForPicture([this](const Picture& q) { return q.height > kShowHeight && findRuler(q); }, 10);
        EXPECT_GT(p.height, kShowHeight) << "the window did not grow";
        // The places from a whole frame, not one half on the screen.
        p = server_->steadyPicture(server_->windowBox(window_), [this](const Picture& q) { return findRuler(q); }, 10);
        EXPECT_TRUE(findRuler(p)) << "no ruler under the picture";
        return p;
    }
    // The show's picture inside the grown window: at its own size, centred at the top.
    Picture picture(const Picture& window) const {
        const int x = (window.width - kShowWidth) / 2;
        return window.crop(Box{x, 0, x + kShowWidth, kShowHeight});
    }
    Picture steadyPicture(const std::function<bool(const Picture&)>& done) const {
        return picture(server_->steadyPicture(server_->windowBox(window_), [&](const Picture& q) {
            return q.height > kShowHeight && done(picture(q));
        }, 10));
    }
    // The ruler: the first band of its colour under the picture, its left and right ends.
    bool findRuler(const Picture& p) {
        for (int y = kShowHeight; y < p.height; ++y) {
            Box b{};
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) == kRulerBack) {
                    if (b.x1 == 0) b.x0 = x;
                    b.x1 = x + 1;
                }
            if (b.x1 - b.x0 > p.width / 2) {
                // Its ends: the first and last pixels that are not the panel's black (marks and
                // the loop's edges may lie on them).
                const int row = y + 3;
                b.x0 = b.x0 - 16, b.x1 = b.x1 + 16;
                while (b.x0 < p.width && p.at(b.x0, row) == 0) ++b.x0;
                while (b.x1 > b.x0 && p.at(b.x1 - 1, row) == 0) --b.x1;
                rulerY_ = y + 12, rulerX0_ = b.x0, rulerX1_ = b.x1;
                // The rows start under it: the first layer row's colour beside its buttons.
                for (int r = y + 20; r + 22 < p.height; ++r)
                    if (p.at(rulerX0_ - 48, r) == kRowBack && p.at(rulerX0_ - 48, r + 22) == kRowBackAlt)
                        return rowsTop_ = r, true;
            }
        }
        return false;
    }
    // Where show time t lies on the ruler (0 to 60 s fill it when the studio opens).
    int rulerX(double t) const { return rulerX0_ + int(std::lround(t / 60.0 * (rulerX1_ - rulerX0_))); }
    // Clicks button "M" (0) or "S" (1) of layer row `row`.
    void layerButton(int row, int button) {
        const int x = rulerX0_ - 40 + 22 * button, y = rowsTop_ + 22 * row + 11;
        server_->xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a frame sees the pointer there
        server_->xdotool("click 1");
    }

    // A press on the ruler at show time t, once the picture shows the square where the
    // unedited show has it at `shown` (t by default).
    void scrubTo(double t, double shown = NAN) {
        if (std::isnan(shown)) shown = t;
        server_->xdotool("mousemove --window " + window_ + " " + std::to_string(rulerX(t)) + " " +
                         std::to_string(rulerY_) + " click 1");
        const Picture p = steadyPicture([&](const Picture& q) { return std::abs(shownTime(q) - shown) < 0.6; });
        ASSERT_NEAR(shownTime(p), shown, 0.6) << "the ruler at " << t << " s";
    }

    int rulerY_ = 0, rulerX0_ = 0, rulerX1_ = 0, rowsTop_ = 0;
};

}  // namespace player
