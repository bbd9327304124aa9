// The player as a sync editor's client (development mode, DEMO_SYNC): the editor's keys lie
// over the show's tracks, its rows move the show and the music, its pause pauses, and the
// player tells it its row as it plays.
#include <cmath>
#include <cstdio>

#include "app/demo/demo_app.h"
#include "framework/timer/frame_timer.h"

double DemoApp::syncRowsPerSecond() const {
    const double bpm = beatGrid_.known() ? beatGrid_.bpm() : 120.0;
    return double(rowsPerBeat) * bpm / 60.0;
}

void DemoApp::startSync() {
    sync_ = std::make_unique<SyncSession>();
    if (!sync_->open(syncAddress)) std::fprintf(stderr, "%s\n", sync_->message().c_str());
}

void DemoApp::pollSync() {
    SyncEvents events;
    sync_->poll(double(timerCommand(TIMER_ABSOLUTETIME)), events);
    if (events.connected) syncRow_ = UINT32_MAX;  // the new editor hears the row at once
    if (!runner_.scriptLoaded()) return;
    const float appTime = clockTime();
    const double rowsPerSecond = syncRowsPerSecond();
    if (events.pause) clock_.setPaused(events.paused, appTime);
    if (events.row) {
        clock_.seek(float(double(events.rowValue) / rowsPerSecond), appTime);
        syncRow_ = events.rowValue;  // not sent back
    }
    followMusic();
    if (events.save) saveSync();
    // A show time sought to a row is that row, also where float rounding put it a hair before.
    const double row = std::floor(double(clock_.showTime(appTime)) * rowsPerSecond + 0.01);
    if (row >= 0 && row < 4294967295.0 && std::uint32_t(row) != syncRow_) {
        syncRow_ = std::uint32_t(row);
        sync_->sendRow(syncRow_);
    }
}

void DemoApp::saveSync() {}
