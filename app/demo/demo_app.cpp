#include "app/demo/demo_app.h"
#include "app/demo/demo_studio.h"

#include <algorithm>
#include <cstdio>

#include "framework/overlay/overlay_font.h"
#include "framework/timer/frame_timer.h"
#include "platform/lua4/script_stop.h"
#include "platform/win/win.h"
#include "resources/data/data_access.h"
#include "script/script_load.h"

DemoApp::DemoApp() {
    creationWidth = kScreenWidth;
    creationHeight = kScreenHeight;
    pictureAspectWidth = kScreenWidth;  // a window of another shape: bars, not a stretched show
    pictureAspectHeight = kScreenHeight;
    useDepthBuffer = true;
}

DemoApp::~DemoApp() {
    close();  // where no window's closing has run the steps
    stopWatcher_ = true;
    if (watcher_.joinable()) watcher_.join();
    delete font_;
    DataSource::forgetMusicFailureNote(this);
    lua4::setScriptStopPoll(nullptr, 0);
    // The script state serves the whole run; it goes only with the application object.
    runner_.finish();
}

HRESULT DemoApp::confirmDevice(D3DCAPS8*, DWORD behavior, D3DFORMAT) {
    return (behavior & D3DCREATE_PUREDEVICE) ? E_FAIL : S_OK;
}

HRESULT DemoApp::oneTimeInit() {
    // A packed show that cannot read its script is a failed start, with the reason (on
    // standard error first, then in a box) instead of a black window until the default end.
    if (!dataSettings.developmentMode) {
        DataSource archive(dataSettings);
        const std::string problem = scriptReadProblem(archive);
        if (!problem.empty()) {
            archive.printUnpackFailed("script.lua");
            std::fflush(stdout);
            MessageBoxA(nullptr, problem.c_str(), windowTitle, MB_ICONERROR | MB_OK);
            return E_FAIL;
        }
    }
    ShowRunnerOptions options;
    options.music = true;
    options.musicWindow = window();
    options.data = dataSettings;
    options.dataHooks.host = this;
    options.dataHooks.loadFailureNote = noteLoadFailure;
    // Every file the script's runs read, or try to, is watched too.
    if (dataSettings.developmentMode) options.dataHooks.dataReadNote = noteFileRead;
    // The studio and a sync editor write edits back where the script's calls made the keys.
    options.callSites = dataSettings.developmentMode && (studio_ != nullptr || !syncAddress.empty());
    runner_.start(options);
    // A script that runs long (or forever) must not make the window deaf: Esc, Alt+F4,
    // closing the window, SIGINT and SIGTERM stop it, and the message loop then ends the
    // program as for Esc.
    lua4::setScriptStopPoll(winPendingCloseRequest, kScriptPollInterval);
    DataSource::setMusicFailureNote(noteLoadFailure, this);
    font_ = new OverlayFont("Arial", 12, OVERLAYFONT_BOLD);
    if (runner_.data().folder()) {
        startWatcher();
        if (!syncAddress.empty()) startSync();
    }
    reloadRequested_ = true;
    return S_OK;
}

HRESULT DemoApp::initDeviceObjects() {
    runner_.attach(device());
    font_->initDeviceObjects(device());
    return S_OK;
}

HRESULT DemoApp::restoreDeviceObjects() {
    runner_.restore();
    font_->restoreDeviceObjects();
    return S_OK;
}

HRESULT DemoApp::invalidateDeviceObjects() {
    if (font_) font_->invalidateDeviceObjects();
    runner_.invalidate();
    return S_OK;
}

HRESULT DemoApp::deleteDeviceObjects() {
    if (font_) font_->deleteDeviceObjects();
    runner_.detach();
    return S_OK;
}

HRESULT DemoApp::finalCleanup() {
    delete font_;
    font_ = nullptr;
    return S_OK;
}

float DemoApp::showTime() const {
    if (!runner_.data().folder()) return heldShowTime >= 0.0f ? heldShowTime : runner_.showTime(clockTime());
    // A show whose script failed stands at its time (with keep-time the timer runs on, so
    // that frames go on and the next edit is noticed).
    return clock_.showTime(runner_.scriptLoaded() ? clockTime() : 0.0f);
}

HRESULT DemoApp::frameMove() {
    restartFrame_ = false;
    if (restartCounter_ == RESTART_RUNNING && runner_.data().folder()) {
        if (keepTimeOnReload && reloadRequested_) {
            reloadKeepingTime();
            return S_OK;
        }
        if (runner_.scriptLoaded() && clock_.loop(clockTime())) followMusic();
        if (sync_) pollSync();
    }
    if (restartCounter_ != RESTART_PENDING && restartCounter_ != RESTART_INITIAL) return S_OK;
    timerCommand(TIMER_STOP);
    timerCommand(TIMER_RESET);
    restartFrame_ = runner_.data().folder();  // packed mode draws it as it always has
    if (reloadRequested_) reloadScript();
    clock_.restart(show().startTime, show().endTime, show().musicStartTime);
    // With keep-time the timer runs also for a failed script, so frames go on and the next
    // edit is reloaded at once.
    if (runner_.scriptLoaded() || (keepTimeOnReload && runner_.data().folder()))
        timerCommand(TIMER_START);
    if (runner_.scriptLoaded()) runner_.startMusic();
    restartCounter_ = RESTART_RUNNING;
    return S_OK;
}

// An edit with DEMO_RELOAD=keep-time, while the show runs: the script runs again at once and
// the show goes on at the show time it had (within the new start and end times), paused or
// slowed as it was; the music follows from there.
void DemoApp::reloadKeepingTime() {
    const float at = showTime();
    runner_.stopMusic();  // the run loads the music again
    timerCommand(TIMER_STOP);
    timerCommand(TIMER_RESET);
    restartFrame_ = true;
    reloadScript();
    clock_.restartAt(show().startTime, show().endTime, show().musicStartTime, at);
    timerCommand(TIMER_START);
    if (runner_.scriptLoaded()) followMusic();  // else it stands at that time, silent
}

void DemoApp::reloadScript() {
    // Changed textures are loaded into their own indices before the run; the script's time
    // is recorded before it, so that an edit made while it runs is picked up next time.
    watched_.beginLoad(runner_.show(), kScriptFile, reloadRequested_);
    loadReport_.begin();
    runner_.loadScript();
    loadBeatGrid();
    if (sync_) bindSync();
    loadReport_.finish();
    // Every load after the first one was asked for by an edit.
    if (loadedOnce_) reloadedAt_ = timerCommand(TIMER_ABSOLUTETIME);
    loadedOnce_ = true;
    if (runner_.data().folder()) watched_.fill(runner_.show(), kScriptFile);
    if (studio_ && runner_.data().folder()) studio_->loaded(*this);
}

void DemoApp::reloadNow() {
    if (!runner_.data().folder() || restartCounter_ != RESTART_RUNNING) return;
    reloadKeepingTime();
}

void DemoApp::noteLoadFailure(void* host, const char* line) { static_cast<DemoApp*>(host)->loadReport_.note(line); }

void DemoApp::noteFileRead(void* host, const char* path) { static_cast<DemoApp*>(host)->watched_.noteRead(path); }

HRESULT DemoApp::render() {
    // The studio's input and edits come first, so that the picture shows them at once.
    if (studio_ && runner_.data().folder()) studio_->frame(*this);
    const float time = showTime();
    if (runner_.over(time)) return E_FAIL;
    if (sync_) showSync_.apply(*sync_, double(time) * syncRowsPerSecond());
    if (!runner_.beginFrame(time)) return S_OK;
    if (runner_.data().folder() && drawOverlay && font_) drawOverlayText(time);
    runner_.endFrame();
    return S_OK;
}

namespace {
const char* const kKeyHelp[] = {
    "Left / Right: 1 s back / forward",  "Page Up / Page Down: 10 s",
    "Home: start time",                  "P: pause / resume",
    "[ / ]: loop start / end",           "Shift+[ / ]: loop end on the nearest bar",
    ", / .: one beat back / forward",    "Shift+, / .: one bar back / forward",
    "L: loop on / off",
    "- / =: half / double speed",        "Space: pause, Space again: restart",
    "F1: these keys",                    "Tab: the studio",
};
}  // namespace

void DemoApp::drawOverlayText(float time) {
    constexpr D3DCOLOR green = 0xff00ff00, red = 0xffff4040, yellow = 0xffffff40;
    constexpr D3DCOLOR backdrop = 0xa0000000;  // dark, translucent
    constexpr float kLineHeight = 14.0f, kMargin = 2.0f;
    constexpr float kReloadedSeconds = 2.0f;  // how long "reloaded" stays
    struct Line {
        const char* text;
        D3DCOLOR colour;
    };
    Line lines[kOverlayLines];
    int count = 0;
    const auto add = [&](const char* text, D3DCOLOR colour) {
        if (count < kOverlayLines) lines[count++] = {text, colour};
    };
    formatTimeLine(time);
    std::snprintf(fpsLine_, sizeof fpsLine_, "fps: %f", frameRate());
    add(timeLine_, green);
    add(fpsLine_, green);
    add(frameStats(), green);
    for (int i = 0; i < loadReport_.lineCount(); ++i) add(loadReport_.line(i), red);
    if (restartCounter_ == RESTART_PAUSED) add("held (Space): Space again restarts from the start time", yellow);
    if (clock_.paused() || clock_.speed() != 1.0f || clock_.loopOn()) {
        std::snprintf(clockLine_, sizeof clockLine_, "%s speed %g loop %.2f - %.2f %s",
                      clock_.paused() ? "paused" : "playing", double(clock_.speed()),
                      double(clock_.loopStart()), double(clock_.loopEnd()), clock_.loopOn() ? "on" : "off");
        add(clockLine_, yellow);
    }
    if (reloadRequested_)
        add(keepTimeOnReload ? "reloading data/script.lua" : "reloading data/script.lua at Space, Space", yellow);
    else if (reloadedAt_ >= 0.0f && timerCommand(TIMER_ABSOLUTETIME) - reloadedAt_ < kReloadedSeconds)
        add("reloaded data/script.lua", yellow);
    if (sync_) add(sync_->message().c_str(), yellow);
    if (sync_ && syncNoteShown()) add(syncNote_.c_str(), yellow);
    if (keysShown_)
        for (const char* line : kKeyHelp) add(line, yellow);
    float width = 0.0f;
    for (int i = 0; i < count; ++i) width = std::max(width, font_->textWidth(lines[i].text));
    font_->drawBox(0.0f, 0.0f, kMargin * 2 + width, kLineHeight * float(count) + kMargin, backdrop);
    for (int i = 0; i < count; ++i) font_->drawText(kMargin, kLineHeight * float(i), lines[i].colour, lines[i].text, 0);
}

// Seeking, pausing, looping and the speed, while a loaded show runs (not while Space holds
// it): the music follows at once.
bool DemoApp::developmentKey(UINT message, WPARAM key) {
    if (message != WM_KEYDOWN || restartCounter_ != RESTART_RUNNING || !runner_.scriptLoaded()) return false;
    if (key == VK_F1) {
        keysShown_ = !keysShown_;
        return true;
    }
    if (!beatKey(UINT(key)) && !clock_.key(UINT(key), clockTime())) return false;
    followMusic();
    return true;
}

void DemoApp::followMusic() {
    if (!clock_.takeMusicChange()) return;
    if (clock_.musicAudible())
        runner_.startMusicAt(clock_.showTime(clockTime()));
    else
        runner_.stopMusic();
}

LRESULT DemoApp::msgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (runner_.data().folder() && developmentKey(message, wParam)) return 0;
    // Releases while a restart is pending are ignored, so the counter never leaves its table.
    if (runner_.data().folder() && message == WM_KEYUP && wParam == VK_SPACE) {
        if (restartCounter_ == RESTART_RUNNING) {
            pause(true);
            runner_.stopMusic();
            restartCounter_ = RESTART_PAUSED;
            // No frames are drawn while the show is held: one more, with the overlay's line
            // that says so, stays on screen.
            if (device() && SUCCEEDED(render()) && presentFrames) presentFrame();
        } else if (restartCounter_ == RESTART_PAUSED) {
            pause(false);
            restartCounter_ = RESTART_PENDING;
        }
    }
    return AppFramework::msgProc(window, message, wParam, lParam);
}
