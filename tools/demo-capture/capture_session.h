// The player's own DemoApp driven by a fixed-step clock: the tool sets the clock to the
// counter value at which the application time gives the wanted show time, then lets the
// framework draw one ordinary frame and reads the back buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/demo/demo_app.h"
#include "framework/timer/frame_timer.h"
#include "tools/demo-capture/capture_options.h"

// A counter of microseconds that only moves when the tool says so.
class FixedClock : public ClockSource {
public:
    static constexpr std::int64_t kTicksPerSecond = 1000000;
    bool counterFrequency(std::int64_t* ticksPerSecond) override {
        *ticksPerSecond = kTicksPerSecond;
        return true;
    }
    std::int64_t counter() override { return now; }
    std::uint32_t milliseconds() override { return static_cast<std::uint32_t>(now / 1000); }
    // A counter that has run a while, as a real one has: the first frame updates the
    // statistics at once, as it does in the player.
    std::int64_t now = 1000 * kTicksPerSecond;
};

// A time as the tool's messages print it ("nan", "inf", "-inf" for those that are not finite).
std::string timeText(double t);

// The player with its reset path (invalidate, Reset, restore) callable from the tool.
class CaptureApp : public DemoApp {
public:
    using AppFramework::resetDevice;
    using AppFramework::restartStatistics;
};

// Writes A8R8G8B8 pixels (rows top down) as a PNG file; safe on any thread.
bool savePng(const std::uint32_t* pixels, unsigned width, unsigned height,
             const std::string& path);

class CaptureSession {
public:
    // `fps`: the capture's step; the overlay shows it as the frame rate. A size of another
    // aspect than the show's gets the show's picture with black bars (see fitPicture)
    // unless `stretch`.
    CaptureSession(unsigned width, unsigned height, bool overlay, double fps = 30.0, bool stretch = false);
    ~CaptureSession();

    // Creates the player in the current folder and runs its first frame, which loads the
    // script and starts the show. False, with the reason in `error`, when that fails.
    bool start(std::string& error);

    // Whether the fixed-step clock can reach `showTime`: it lies within kMaxStepSeconds of
    // the show's start time (false for times that are not finite).
    bool canStepTo(double showTime) const;
    static constexpr double kMaxStepSeconds = 1e9;

    // Draws the frame the player shows at `showTime` into `pixels()` (A8R8G8B8 rows, top
    // down, alpha forced opaque). False when the show is over at that time, or the time
    // cannot be stepped to.
    bool renderAt(double showTime) { return renderInto(showTime, pixels_.data()); }
    // The same into `out` (width * height words).
    bool renderInto(double showTime, std::uint32_t* out);
    // A device reset as Alt+Enter makes it in the player, keeping the present parameters.
    // False when the device could not be reset.
    bool resetDevice();
    unsigned resets() const { return resets_; }

    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    bool savePng(const std::string& path) const {
        return ::savePng(pixels_.data(), width_, height_, path);
    }

    // The music that plays from show time `from` on, at the output rate in interleaved
    // stereo, read a piece at a time; empty when the show has no music.
    MusicRender music(double from) const { return app_.runner().openMusic(from); }

    const Show& show() const { return app_.show(); }
    // The player: its data settings come from demo.ini and may be changed before start.
    DemoApp& app() { return app_; }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }

private:
    FixedClock clock_;
    CaptureApp app_;
    unsigned resets_ = 0;
    unsigned width_, height_;
    PictureBox box_;                      // where the device's picture lies in a frame
    std::vector<std::uint32_t> picture_;  // the device's picture when it is not the frame
    std::int64_t showBase_ = 0;  // counter value at which the application time is 0
    std::vector<std::uint32_t> pixels_;
    std::int64_t step_;  // the capture's step in counter ticks
    std::int64_t lastTarget_ = 0;
    float fps_;
};
