#include "tools/demo-capture/capture_session.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/demo/startup.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "tools/demo-capture/png_writer.h"
#include "platform/lua4/script_stop.h"

CaptureSession::CaptureSession(unsigned width, unsigned height, bool overlay, double fps, bool stretch)
    : width_(width), height_(height), pixels_(std::size_t(width) * height),
      step_(std::llround(FixedClock::kTicksPerSecond / fps)), fps_(static_cast<float>(fps)) {
    app_.timer().setClockSource(clock_);
    applyDemoIni(app_, readDemoIni("demo.ini"));
    app_.showSetupDialog = false;  // nobody is there to answer it
    box_ = fitPicture(width, height, DemoApp::kScreenWidth, DemoApp::kScreenHeight, stretch);
    if (box_.width != width || box_.height != height) picture_.resize(std::size_t(box_.width) * box_.height);
    app_.creationWidth = box_.width;
    app_.creationHeight = box_.height;
    app_.pictureAspectWidth = app_.pictureAspectHeight = 0;  // the device's picture is box_ itself
    app_.drawOverlay = overlay;
    app_.presentFrames = false;  // the pictures are read from the back buffer
}

CaptureSession::~CaptureSession() {
    if (app_.window()) SendMessageA(app_.window(), WM_CLOSE, 0, 0);
}

bool CaptureSession::start(std::string& error) {
    setDirect3DFactory(createGLDirect3D8);
    if (FAILED(app_.create(nullptr))) {
        error = "the player could not start";
        return false;
    }
    if (app_.backBufferWidth() != box_.width || app_.backBufferHeight() != box_.height) {
        error = "the device got " + std::to_string(app_.backBufferWidth()) + "x" +
                std::to_string(app_.backBufferHeight()) + " instead of the requested size";
        return false;
    }
    // The first frame restarts the show: the script runs and the clock is reset at `now`.
    clock_.now += 1;
    const bool drawn = SUCCEEDED(app_.renderFrame());
    const Show& show = app_.show();
    if (lua4::scriptStopCause() != lua4::STOP_NONE) {
        error = "the script was stopped, so the show is empty";
    } else if (!app_.scriptLoaded()) {
        error = "the script did not run, so the show is empty";
    } else if (!std::isfinite(show.startTime)) {
        error = "the show's start time (setstarttime) is " + timeText(show.startTime) +
                ": no show time can be stepped to from it";
    } else if (!drawn) {
        error = "the show is over before its first frame: its end time (setendtime) " +
                timeText(show.endTime) + " lies before its start time " + timeText(show.startTime);
    } else {
        showBase_ = clock_.now;
        return true;
    }
    return false;
}

std::string timeText(double t) {
    if (std::isnan(t)) return "nan";  // without the sign bit's "-nan"
    char text[32];
    std::snprintf(text, sizeof text, "%g", t);
    return text;
}

bool CaptureSession::canStepTo(double showTime) const {
    // The counter runs in microseconds from showBase_; a margin keeps the sum far from the
    // end of its range.
    const double appTime = showTime - app_.show().startTime;
    return std::fabs(appTime) < kMaxStepSeconds;
}

bool CaptureSession::renderInto(double showTime, std::uint32_t* out) {
    if (!canStepTo(showTime)) return false;
    const double appTime = showTime - app_.show().startTime;
    const std::int64_t target =
        showBase_ + std::llround(appTime * FixedClock::kTicksPerSecond);
    // A frame whose elapsed time is 0 is skipped, so the previous reading is moved just
    // before the target; nothing else depends on it.
    clock_.now = target - 1;
    app_.timerCommand(TIMER_ELAPSEDTIME);
    // Any frame that is not one step after the last one (the first, each --at picture)
    // starts the statistics over, so the overlay shows the step's rate, as a sequence
    // shows it once a second of frames has passed.
    if (std::llabs(target - lastTarget_ - step_) > 1) app_.restartStatistics(fps_);
    lastTarget_ = target;
    clock_.now = target;
    if (FAILED(app_.renderFrame())) return false;
    IDirect3DDevice8* device = app_.device();
    std::uint32_t* picture = picture_.empty() ? out : picture_.data();
    if (!device || FAILED(device->ReadBackBuffer(picture, box_.width, box_.height))) return false;
    if (!picture_.empty()) {
        // The bars black, the picture in its box.
        std::fill(out, out + std::size_t(width_) * height_, 0u);
        for (unsigned y = 0; y < box_.height; ++y)
            std::copy(picture + std::size_t(y) * box_.width, picture + std::size_t(y + 1) * box_.width,
                      out + std::size_t(y + box_.y) * width_ + box_.x);
    }
    const std::size_t n = std::size_t(width_) * height_;
    for (std::size_t i = 0; i < n; ++i) out[i] |= 0xFF000000u;  // the screen has no alpha
    return true;
}

bool CaptureSession::resetDevice() {
    if (!app_.device() || FAILED(app_.resetDevice())) return false;
    ++resets_;
    return true;
}

bool savePng(const std::uint32_t* pixels, unsigned width, unsigned height,
             const std::string& path) {
    return writePng(pixels, width, height, path);
}
