// The panel's frame: tool bar, inspector, ruler, and the layout of the rows area.
#include "app/studio/studio_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/tracks.h"
#include "app/demo/demo_app.h"
#include "app/studio/studio_colours.h"
#include "app/studio/track_keys.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

constexpr float kLoopStrip = 7.0f;  // the loop's strip at the ruler's foot

}  // namespace

// Holding Alt turns snapping off and gives the time unchanged.
double StudioPanel::snapped(double t) const { return ImGui::GetIO().KeyAlt ? t : grid_->snap(t); }

void StudioPanel::loaded(DemoApp& app) {
    const Show& show = app.show();
    // The editor goes first: it refreshes its model, which layerName reads below, and puts the
    // selection into the new show's indexes.
    if (editor_) editor_->reloaded(&selection_);
    selectionChanged_ = true;
    std::vector<std::string> names(layerCount(show));
    if (editor_)
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = editor_->layerName(int(i));
    rows_.build(show, names);
    // Mutes and solos are kept by layer index over a reload; added layers start with neither.
    muted_.resize(layerCount(show), 0);
    soloed_.resize(layerCount(show), 0);
    applyMutes(app);
    // Keys that are gone leave the selection.
    std::erase_if(selection_, [&](const KeyRef& k) {
        const NamedTrack* t = rowTrack(show, k.layer, k.track);
        return !t || k.key >= trackKeys(t->track).count;
    });
    // These gestures refer to keys or intervals of the show before the load. Scrubbing and the
    // loop gestures work on times alone and can go on.
    if (gesture_ == Gesture::MoveKeys || gesture_ == Gesture::Value || gesture_ == Gesture::Interval)
        gesture_ = Gesture::None;
}

void StudioPanel::applyMutes(DemoApp& app) {
    // One solo silences every layer that is not soloed: with B soloed among A, B and C, A and C
    // are muted. A layer's own mute wins over its solo.
    const bool anySolo = std::find(soloed_.begin(), soloed_.end(), 1) != soloed_.end();
    for (std::size_t i = 0; i < app.show().layers.size() && i < muted_.size(); ++i)
        app.show().layers[i]->setMuted(muted_[i] || (anySolo && !soloed_[i]));
}

bool StudioPanel::selected(const KeyRef& key) const {
    // The sorted copy is rebuilt only after a change, so asking for many keys costs a binary
    // search each. Code that alters selection_ must therefore set selectionChanged_, or this
    // answers from the old selection.
    if (selectionChanged_) {
        sorted_ = selection_;
        std::sort(sorted_.begin(), sorted_.end());
        selectionChanged_ = false;
    }
    return std::binary_search(sorted_.begin(), sorted_.end(), key);
}

void StudioPanel::select(const KeyRef& key, bool add) {
    selectionChanged_ = true;
    if (!add) selection_.clear();
    const auto it = std::find(selection_.begin(), selection_.end(), key);
    // Without `add` the list was just emptied, so the key becomes the whole selection. With it a
    // key already there is taken out, which makes a second click undo the first.
    if (it == selection_.end()) selection_.push_back(key);
    else if (add) selection_.erase(it);
}

void StudioPanel::afterEdit(DemoApp& app) { rows_.updateRanges(app.show()); }

void StudioPanel::undo(DemoApp& app) {
    if (!editor_) return;
    say(editor_->undo(&selection_) ? "undone" : "nothing to undo");
    // Set even when there was nothing to undo, as the editor rewrites the selection either way.
    selectionChanged_ = true;
    afterEdit(app);
}

void StudioPanel::redo(DemoApp& app) {
    if (!editor_) return;
    say(editor_->redo(&selection_) ? "redone" : "nothing to redo");
    selectionChanged_ = true;
    afterEdit(app);
}

void StudioPanel::save(DemoApp& app) {
    if (!editor_) return;
    std::string why;
    if (!editor_->save(&why)) {
        say("not saved: " + why);
        return;
    }
    say("saved");
    // The selection has to be noted before the reload replaces the show it points into; loaded
    // picks it up again through the editor's reloaded.
    editor_->reloading(selection_);
    app.reloadNow();
}

void StudioPanel::deleteSelected(DemoApp& app) {
    if (!editor_ || selection_.empty()) return;
    std::string why;
    if (editor_->deleteKeys(selection_, &why)) {
        // The count is read before the selection is emptied.
        say("deleted " + std::to_string(selection_.size()) + " key(s)");
        selection_.clear();
        selectionChanged_ = true;
        afterEdit(app);
    } else {
        say("not deleted: " + why);
    }
}

void StudioPanel::addKeyAtPlayhead(DemoApp& app) {
    if (!editor_) return;
    if (selection_.empty()) {
        say("select a key of the track first");
        return;
    }
    // The key selected last decides which layer and track get the new key.
    const KeyRef on = selection_.back();
    KeyRef made{};
    std::string why;
    // The time is snapped, so the key may land beside the playhead: with beats at 3.0 and 3.5 and
    // the playhead at 3.2 it goes to 3.0, unless Alt is held.
    if (editor_->addKey(on.layer, on.track, float(snapped(app.showTime())), &made, &why)) {
        selection_.assign(1, made);
        selectionChanged_ = true;
        say("key added");
        afterEdit(app);
    } else {
        say("no key added: " + why);
    }
}

void StudioPanel::toolBar(DemoApp& app) {
    std::snprintf(text_, sizeof text_, "%9.3f s", double(app.showTime()));
    ImGui::TextUnformatted(text_);
    ImGui::SameLine();
    // draw tests fitted_ after the tool bar, so the axis is fitted within this same frame.
    if (ImGui::Button("Fit")) fitted_ = false;
    ImGui::SameLine();
    if (ImGui::Button("Open all")) openAll(app.show(), true);
    ImGui::SameLine();
    if (ImGui::Button("Close all")) openAll(app.show(), false);
    ImGui::SameLine();
    if (ImGui::Button("Undo")) undo(app);
    ImGui::SameLine();
    if (ImGui::Button("Redo")) redo(app);
    ImGui::SameLine();
    if (ImGui::Button("+ Key")) addKeyAtPlayhead(app);
    ImGui::SameLine();
    if (ImGui::Button("Delete")) deleteSelected(app);
    ImGui::SameLine();
    // Dear ImGui takes a widget's identity from the part after ###, so the button stays the same
    // one while its label gains or loses the star.
    if (ImGui::Button(editor_ && editor_->unsaved() ? "Save *###save" : "Save###save")) save(app);
    ImGui::SameLine();
    ImGui::TextUnformatted(status_.c_str());
}

void StudioPanel::inspector(DemoApp& app) {
    // As tall with fields as without, so that the rows stay where they are.
    ImGui::AlignTextToFramePadding();
    if (selection_.size() != 1) {
        if (selection_.empty()) ImGui::TextDisabled("no key selected: click a key, drag a box, Shift adds");
        else ImGui::TextDisabled("%zu keys selected", selection_.size());
        return;
    }
    // A reference into the selection, so that setTime below can correct the selected key's index
    // in place.
    KeyRef& k = selection_.front();
    const NamedTrack* t = rowTrack(app.show(), k.layer, k.track);
    const TrackKeys keys = trackKeys(t ? t->track : nullptr);
    if (k.key >= keys.count) return;
    ImGui::Text("%s.%s key %zu", rows_.label(k.layer).name.c_str(), t->name, k.key);
    // Without an editor the fields count as locked and are disabled, which keeps the edits below
    // from being reached with editor_ null.
    const char* lock = editor_ ? editor_->locked(k) : "no editor";
    ImGui::BeginDisabled(lock != nullptr);
    std::string why;
    // A copy read from the track in each frame; the edit is made only when Enter is pressed.
    float time = keys.time(k.key);
    ImGui::SameLine();
    ImGui::TextUnformatted("time");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90.0f);
    if (ImGui::InputFloat("##time", &time, 0.0f, 0.0f, "%.4f", ImGuiInputTextFlags_EnterReturnsTrue)) {
        if (!editor_->setTime(k, time, &why)) say(why);
        selectionChanged_ = true;  // the key's place in its track may have changed
    }
    for (int c = 0; c < keys.components; ++c) {
        float v = keys.value(k.key, c);
        ImGui::SameLine();
        ImGui::TextUnformatted(componentName(t->track->kind(), c));
        ImGui::SameLine();
        ImGui::SetNextItemWidth(80.0f);
        // The component fields share the label "##value", so each needs its number pushed to have
        // an identity of its own.
        ImGui::PushID(c);
        if (ImGui::InputFloat("##value", &v, 0.0f, 0.0f, "%.4g", ImGuiInputTextFlags_EnterReturnsTrue)) {
            if (editor_->setValue(k, c, v, &why)) afterEdit(app);
            else say(why);
        }
        ImGui::PopID();
    }
    ImGui::EndDisabled();
    // The text still holds here: a lock disables the fields, so no edit since then has rebuilt the
    // editor's reasons.
    if (lock) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "locked: %s", lock);
    }
}

// Draws the ruler first and then handles the mouse on it, so a change made by dragging the loop
// shows in the next frame's ruler.
void StudioPanel::ruler(DemoApp& app, ImDrawList* list, const Area& a, float now) {
    list->AddRectFilled(ImVec2(a.x0, a.y0), ImVec2(a.x1, a.y1), kRulerBack);
    const double from = axis_.time(a.x0), to = axis_.time(a.x1);
    const double step = rulerStep(axis_.secondsPerPixel, 70.0f);  // for the seconds' labels
    const std::size_t n = grid_->marks(axis_, from, to, 70.0f, marks_.data(), marks_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Rounding down and adding a half puts the line on a pixel's centre, 12.7 becoming 12.5,
        // so that it stays sharp.
        const float x = std::floor(axis_.x(marks_[i].time)) + 0.5f;
        const float h = marks_[i].labelled ? 10.0f : 4.0f;
        list->AddLine(ImVec2(x, a.y1 - kLoopStrip - h), ImVec2(x, a.y1 - kLoopStrip), kRulerMark);
        if (!marks_[i].labelled) continue;
        grid_->label(marks_[i].time, step, text_, sizeof text_);
        list->AddText(ImVec2(x + 3.0f, a.y0 + 1.0f), kRulerText, text_);
    }
    // The loop: brighter when it is on.
    const ShowClock& clock = app.clock();
    const float lx0 = axis_.x(clock.loopStart()), lx1 = axis_.x(clock.loopEnd());
    // An empty loop gets no strip, but its end lines are still drawn and can be grabbed.
    if (clock.loopEnd() > clock.loopStart())
        list->AddRectFilled(ImVec2(lx0, a.y1 - kLoopStrip), ImVec2(lx1, a.y1), clock.loopOn() ? kLoopOn : kLoopOff);
    list->AddLine(ImVec2(lx0, a.y0), ImVec2(lx0, a.y1), kLoopEdge);
    list->AddLine(ImVec2(lx1, a.y0), ImVec2(lx1, a.y1), kLoopEdge);
    const float px = axis_.x(now);
    list->AddTriangleFilled(ImVec2(px - 5.0f, a.y0), ImVec2(px + 5.0f, a.y0), ImVec2(px, a.y0 + 8.0f), kPlayhead);

    // Input: the loop's ends and strip, else scrubbing; the wheel zooms.
    const ImGuiIO& io = ImGui::GetIO();
    const float mx = io.MousePos.x, my = io.MousePos.y;
    const bool over = ImGui::IsWindowHovered() && mx >= a.x0 && mx < a.x1 && my >= a.y0 && my < a.y1;
    // A notch up gives the factor 1.25 and a notch down 0.8, so the two cancel out.
    if (over && io.MouseWheel != 0.0f) axis_.zoom(mx, std::pow(1.25, double(io.MouseWheel)));
    if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        pressX_ = mx;
        // The loop's ends are kept as they were at the press. The drag changes the clock's loop in
        // each frame, and adding the whole distance to the changed values would count it again and
        // again.
        loopFrom_ = clock.loopStart();
        loopTo_ = clock.loopEnd();
        // The ends are tested before the strip, so they can be grabbed within kGrab pixels even
        // where the strip lies under the pointer. Where both ends are that close, the start wins.
        if (std::fabs(mx - lx0) <= kGrab) gesture_ = Gesture::LoopStart;
        else if (std::fabs(mx - lx1) <= kGrab) gesture_ = Gesture::LoopEnd;
        else if (my >= a.y1 - kLoopStrip && mx > lx0 && mx < lx1) gesture_ = Gesture::LoopMove;
        else gesture_ = Gesture::Scrub;
    }
    // At 0.01 s per pixel, 50 pixels to the right make 0.5 s. The gesture goes on when the pointer
    // leaves the ruler, as only the press was tested against its area.
    const double moved = double(mx - pressX_) * axis_.secondsPerPixel;
    switch (gesture_) {
    case Gesture::Scrub: app.seekShow(float(axis_.time(mx))); break;
    case Gesture::LoopStart: app.setLoop(float(snapped(loopFrom_ + moved)), float(loopTo_)); break;
    case Gesture::LoopEnd: app.setLoop(float(loopFrom_), float(snapped(loopTo_ + moved))); break;
    case Gesture::LoopMove: {
        // Only the start is snapped and the length is added to it: a loop from 4 to 6 whose start
        // snaps to 5 becomes 5 to 7.
        const double start = snapped(loopFrom_ + moved);
        app.setLoop(float(start), float(start + (loopTo_ - loopFrom_)));
        break;
    }
    // Gestures that began elsewhere in the panel return here, so the release below does not end
    // them.
    default: return;
    }
    // Tested after the switch, so the position at the release is still applied. followMusic is
    // called once, when a scrub ends, and not at each seek.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (gesture_ == Gesture::Scrub) app.followMusic();
        gesture_ = Gesture::None;
    }
}

void StudioPanel::draw(DemoApp& app, float x0, float y0, float x1, float y1) {
    ImGui::SetNextWindowPos(ImVec2(x0, y0));
    ImGui::SetNextWindowSize(ImVec2(x1 - x0, y1 - y0));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground;
    // The window is black where the picture is not (the device clears it): no background
    // to blend over it, which a software renderer pays for in every pixel.
    ImGui::Begin("studio", nullptr, kFlags);
    show_ = &app.show();
    toolBar(app);
    inspector(app);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Area strip{at.x + kHeaderWidth, at.y, x1 - 8.0f - ImGui::GetStyle().ScrollbarSize, at.y + kRulerHeight};
    // Set before the ruler turns pixels into times, so the axis follows the panel when its place
    // changes.
    axis_.left = strip.x0;
    if (!fitted_) {
        const Show& show = app.show();
        // A show whose end does not lie after its start is given 10 seconds: a start of 5 and an
        // end of 0 show 5 to 15.
        axis_.fit(show.startTime, show.endTime > show.startTime ? show.endTime : show.startTime + 10.0f,
                  strip.x1 - strip.x0);
        fitted_ = true;
    }
    // Bars and beats once the music has a tempo.
    if (app.beatGrid().known()) {
        beats_.use(app.beatGrid());
        grid_ = &beats_;
    } else {
        grid_ = &seconds_;
    }
    const float now = app.showTime();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ruler(app, list, strip, now);
    // Drawing into the list does not move the layout's cursor, so this empty item takes up the
    // ruler's height and rowsAt comes out below it.
    ImGui::Dummy(ImVec2(x1 - x0 - 16.0f, kRulerHeight));
    const ImVec2 rowsAt = ImGui::GetCursorScreenPos();
    const Area header{rowsAt.x, rowsAt.y, rowsAt.x + kHeaderWidth, y1 - 8.0f};
    const Area body{rowsAt.x + kHeaderWidth, rowsAt.y, x1 - 8.0f, y1 - 8.0f};
    rowsArea(app, header, body, now);
    ImGui::End();
}
