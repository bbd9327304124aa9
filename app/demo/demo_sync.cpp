// The player as a sync editor's client (development mode, DEMO_SYNC): the editor's keys lie
// over the show's tracks, its rows move the show and the music, its pause pauses, and the
// player tells it its row as it plays.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/demo/demo_app.h"
#include "framework/timer/frame_timer.h"
#include "studio/key_edit.h"
#include "studio/write_back.h"

double DemoApp::syncRowsPerSecond() const {
    const double bpm = beatGrid_.known() ? beatGrid_.bpm() : 120.0;
    return double(rowsPerBeat) * bpm / 60.0;
}

void DemoApp::startSync() {
    sync_ = std::make_unique<SyncSession>();
    if (!sync_->open(syncAddress)) std::fprintf(stderr, "%s\n", sync_->message().c_str());
}

// The editor's tracks are named after the studio's names of the layers.
void DemoApp::bindSync() {
    const studio::ShowModel model(show());
    std::vector<std::string> names(show().layers.size());
    for (const studio::LayerView& layer : model.layers())
        if (layer.index < names.size()) names[layer.index] = layer.name;
    showSync_.bind(show(), *sync_, names);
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

namespace {

constexpr float kSyncNoteSeconds = 5.0f;  // how long the save's note stays in the overlay

// The keys of the show's track that the effect made itself (no call of the script did):
// they stay, as the script cannot say otherwise.
std::vector<std::size_t> startingKeys(const studio::ShowModel& model, const BoundTrack& bound) {
    std::vector<std::size_t> kept;
    const auto layer = std::uint32_t(bound.layer);
    for (std::size_t k = 0; k < model.keyCount(layer, bound.namedTrack); ++k)
        if (!model.source(model.key(layer, bound.namedTrack, k).id).known) kept.push_back(k);
    return kept;
}

// Replaces the script's keys of the show's track by `saved` through the studio's editor;
// false (with the reason) when an edit is refused.
bool replaceKeys(studio::ShowModel& model, studio::Editor& editor, const BoundTrack& bound,
                 std::span<const std::size_t> kept, const std::vector<SavedKey>& saved, std::string& refusal) {
    const auto layer = std::uint32_t(bound.layer);
    std::vector<studio::KeyId> old;
    for (std::size_t k = 0; k < model.keyCount(layer, bound.namedTrack); ++k)
        if (!std::binary_search(kept.begin(), kept.end(), k)) old.push_back(model.key(layer, bound.namedTrack, k).id);
    const auto components = std::size_t(bound.track->componentCount());
    editor.beginGroup();
    studio::EditResult r{true, {}};
    if (!old.empty()) r = editor.deleteKeys(old);
    for (std::size_t i = 0; i < saved.size() && r.ok; ++i)
        r = editor.addKey(layer, bound.namedTrack, saved[i].time, std::span<const float>(saved[i].values, components));
    editor.endGroup();
    if (!r.ok) refusal = r.message;
    return r.ok;
}

}  // namespace

// SAVE_TRACKS: every track the editor has keys for gets them as the script's own keys,
// written into the script through the studio's write-back.
void DemoApp::saveSync() {
    studio::ShowModel model(show());
    studio::Editor editor(model);
    BakeRules rules;
    rules.rowsPerSecond = syncRowsPerSecond();
    std::size_t tracks = 0, keys = 0;
    std::string refusal;
    for (std::size_t i = 0; i < showSync_.tracks().size() && refusal.empty(); ++i) {
        const BoundTrack& bound = showSync_.tracks()[i];
        const std::vector<std::size_t> kept = startingKeys(model, bound);
        const std::vector<SavedKey> saved = showSync_.savedKeys(*sync_, i, rules, kept);
        if (saved.empty()) continue;
        if (!replaceKeys(model, editor, bound, kept, saved, refusal)) break;
        ++tracks;
        keys += saved.size();
    }
    if (!refusal.empty()) {
        syncNote_ = "sync: nothing saved: " + refusal;
    } else if (tracks == 0) {
        syncNote_ = "sync: nothing to save: the editor has no keys";
    } else {
        const studio::WriteBack written = studio::saveEdits(model);
        const auto count = [](std::size_t n, const char* what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
        };
        syncNote_ = written.ok ? "sync: saved " + count(tracks, "track") + " as " + count(keys, "key") + ": " + written.message
                               : "sync: nothing saved: " + written.message;
    }
    std::printf("%s\n", syncNote_.c_str());
    syncNoteAt_ = timerCommand(TIMER_ABSOLUTETIME);
}

bool DemoApp::syncNoteShown() {
    return !syncNote_.empty() && timerCommand(TIMER_ABSOLUTETIME) - syncNoteAt_ < kSyncNoteSeconds;
}
