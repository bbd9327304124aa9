// The player's application object: runs the show (through its show runner) in the
// framework's steps, starts the show at the first frame, re-runs the script and restarts the
// show on request, draws the layers and the development overlay, pauses on Space and ends
// the program when the show time passes the script's end time. In development mode a
// watcher thread notices edits of data/script.lua and of the files its runs read (see
// WatchedFiles); they reload at the next Space, Space, or at once with keepTimeOnReload.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "app/beats/beat_grid.h"
#include "app/demo/load_report.h"
#include "app/demo/show_clock.h"
#include "app/demo/watched_files.h"
#include "app/sync/show_sync.h"
#include "app/sync/sync_session.h"
#include "app/runner/show_runner.h"
#include "framework/app/app_framework.h"

class DemoStudio;
class OverlayFont;

// Values of the restart counter.
enum RestartState : std::int32_t {
    RESTART_RUNNING = 0,
    RESTART_PAUSED = 1,
    RESTART_PENDING = 2,
    RESTART_INITIAL = 3,
};

class DemoApp : public AppFramework {
public:
    DemoApp();
    ~DemoApp() override;

    // The development overlay is drawn unless a tool turns it off.
    bool drawOverlay = true;
    // Development mode: an edit reloads the show at once and it goes on at the show time it
    // had. The player sets it for DEMO_RELOAD=keep-time; tools leave it off.
    bool keepTimeOnReload = false;
    // Folder or archive, and the archive password: from demo.ini at start-up (see
    // applyDemoIni); the show opens its data source with them.
    DataSettings dataSettings;
    // The tempo demo.ini gives (bpm 0: none); without it the beat grid comes from the beats
    // file beside the script (kBeatsFile), when there is one.
    double tempoBpm = 0, tempoBeatOffset = 0;
    // Development mode: "HOST:PORT" of a sync editor to take keys from (DEMO_SYNC), empty for
    // none; its rows per beat (demo.ini's rpb).
    std::string syncAddress;
    int rowsPerBeat = 8;
    // Packed mode: a show time not negative is drawn alone, in every frame (the browser's
    // page given a time in its address).
    float heldShowTime = -1.0f;

    HRESULT confirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
    HRESULT oneTimeInit() override;
    HRESULT initDeviceObjects() override;
    HRESULT restoreDeviceObjects() override;
    HRESULT frameMove() override;
    HRESULT render() override;
    HRESULT invalidateDeviceObjects() override;
    HRESULT deleteDeviceObjects() override;
    HRESULT finalCleanup() override;
    LRESULT msgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The show time of the frame being drawn: application time + start time, moved by the
    // development keys (seek, pause, loop, speed) in development mode.
    float showTime() const;
    const ShowClock& clock() const { return clock_; }
    bool keysShown() const { return keysShown_; }
    Show& show() { return runner_.show(); }
    const Show& show() const { return runner_.show(); }
    ShowRunner& runner() { return runner_; }
    const ShowRunner& runner() const { return runner_; }
    std::int32_t restartCounter() const { return restartCounter_; }
    bool scriptLoaded() const { return runner_.scriptLoaded(); }
    bool reloadRequested() const { return reloadRequested_.load(); }
    OverlayFont* overlayFont() const { return font_; }
    bool watcherRunning() const { return watcher_.joinable(); }
    // The files whose edits count as edits of the script, as of the last load.
    std::vector<std::string> watchedFiles() const { return watched_.paths(); }
    // The last load's script error and failure lines, shown in the development overlay.
    const LoadReport& loadReport() const { return loadReport_; }
    // The show's beat grid as of the last load (unknown without a tempo), in show time.
    const BeatGrid& beatGrid() const { return beatGrid_; }
    // The overlay's first line as last drawn.
    const char* timeLine() const { return timeLine_; }
    // The sync editor's connection; null without DEMO_SYNC.
    const SyncSession* syncSession() const { return sync_.get(); }
    const ShowSync& showSync() const { return showSync_; }
    // Rows a second on a sync editor's grid: rows per beat at the beat grid's tempo (120
    // beats a minute without one).
    double syncRowsPerSecond() const;
    // What the last SAVE_TRACKS wrote (or why nothing), shown for a few seconds.
    const std::string& syncNote() const { return syncNote_; }
    bool syncNoteShown();

    // The studio panel, in development mode only (the player installs it; tools never do).
    void setStudio(DemoStudio* studio) { studio_ = studio; }
    DemoStudio* studio() const { return studio_; }
    // For the studio: the show at `showTime` now (the music follows with followMusic), the
    // loop's ends, and a reload of the script at once that keeps the show time.
    void seekShow(float showTime) { clock_.seek(showTime, clockTime()); }
    void setLoop(float start, float end) {
        clock_.setLoopStart(start);
        clock_.setLoopEnd(end);
    }
    void followMusic();
    void reloadNow();

    static constexpr const char* kScriptFile = "data/script.lua";
    static constexpr const char* kBeatsFile = "data/beats.lua";
    // The show's screen: the window's size unless demo.ini or the set-up dialog choose
    // another, and the aspect its picture keeps.
    static constexpr unsigned kScreenWidth = 640, kScreenHeight = 480;
    // How often a running script lets the window look at its events, in seconds.
    static constexpr double kScriptPollInterval = 0.02;

private:
    void startWatcher();
    void reloadScript();
    void reloadKeepingTime();
    // The application time the show clock reads: the frame's, or 0 in the frame that
    // restarted the show in development mode (the timer was reset there, after the frame's
    // time was taken).
    float clockTime() const { return restartFrame_ ? 0.0f : appTime(); }
    // The data source's hooks; `host` is the application.
    static void noteLoadFailure(void* host, const char* line);
    static void noteFileRead(void* host, const char* path);
    void watch();
    bool developmentKey(UINT message, WPARAM key);
    void loadBeatGrid();
    bool beatKey(UINT key);
    void formatTimeLine(float time);
    void startSync();
    void bindSync();
    void pollSync();
    void saveSync();
    void drawOverlayText(float time);

    ShowRunner runner_;
    DemoStudio* studio_ = nullptr;
    OverlayFont* font_ = nullptr;
    std::int32_t restartCounter_ = RESTART_INITIAL;
    // Shared with the watcher thread.
    std::atomic<bool> reloadRequested_{false};
    std::atomic<bool> stopWatcher_{false};
    std::thread watcher_;
    WatchedFiles watched_;
    // Overlay lines, formatted in place every frame.
    char timeLine_[64] = {};
    char fpsLine_[64] = {};
    char clockLine_[96] = {};
    LoadReport loadReport_;
    BeatGrid beatGrid_;
    std::unique_ptr<SyncSession> sync_;
    ShowSync showSync_;
    std::uint32_t syncRow_ = UINT32_MAX;  // the row the editor last heard of
    std::string syncNote_;
    float syncNoteAt_ = 0.0f;
    ShowClock clock_;
    bool keysShown_ = false;
    // When the last load after an edit finished (the frame timer's absolute time); -1: none.
    float reloadedAt_ = -1.0f;
    bool loadedOnce_ = false;
    static constexpr int kOverlayLines = 32;
    bool restartFrame_ = false;
};

// Modification time of `path` in nanoseconds, or -1 when its status cannot be read.
std::int64_t fileModificationTime(const char* path);
