// The rows area's frame and the mouse over the rows.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "anim/tracks.h"
#include "app/demo/demo_app.h"
#include "app/studio/studio_colours.h"
#include "app/studio/studio_panel.h"
#include "app/studio/track_keys.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

const KeyTrack* trackOf(const Show& show, int layer, int track) {
    const NamedTrack* t = rowTrack(show, layer, track);
    return t ? t->track : nullptr;
}

}  // namespace

// Draws the visible rows, then handles the mouse, then puts the playhead and the selection box on
// top. Rows are placed from header.y0 but hit-tested from body.y0, so both areas must start at the
// same height.
void StudioPanel::rowsArea(DemoApp& app, const Area& header, const Area& body, float now) {
    ImGui::SetCursorScreenPos(ImVec2(header.x0, header.y0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // ImGui's own wheel scrolling is off because bodyInput gives the wheel other meanings over the
    // body. The scrollbar is always there so that the body's width does not change with the number
    // of rows.
    ImGui::BeginChild("rows", ImVec2(body.x1 - header.x0, header.y1 - header.y0), false,
                      ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_AlwaysVerticalScrollbar);
    ImGui::PopStyleVar();
    // Read once, so drawing and hit tests share one offset; a SetScrollY during this frame shows
    // in the next.
    const float scroll = ImGui::GetScrollY();
    const Area inner{body.x0, body.y0, body.x1 - ImGui::GetStyle().ScrollbarSize, body.y1};
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto rows = rows_.rows();
    const float top = header.y0 - scroll;
    // With closed rows of 22, a scroll of 50 and a height of 100, this draws rows 2 to 6.
    for (std::size_t i = rows_.rowAt(scroll); i < rows.size() && rows[i].top < scroll + (header.y1 - header.y0); ++i) {
        const StudioRow& row = rows[i];
        const float y = top + row.top;
        layerHeader(app, list, row, y, header);
        list->PushClipRect(ImVec2(inner.x0, inner.y0), ImVec2(inner.x1, inner.y1), true);
        if (row.track < 0) layerBody(app, list, row, y, inner);
        else trackBody(list, row, y, inner);
        list->PopClipRect();
    }
    // Rows are painted at absolute positions and those off screen are skipped, so an item placed
    // at the full height tells ImGui how far the child can scroll.
    ImGui::SetCursorPos(ImVec2(0.0f, std::max(rows_.height(), 1.0f)));
    ImGui::Dummy(ImVec2(1.0f, 1.0f));
    bodyInput(app, header, inner, scroll);
    list->PushClipRect(ImVec2(inner.x0, inner.y0), ImVec2(inner.x1, inner.y1), true);
    // Centred on a pixel so that the line stays sharp.
    const float px = std::floor(axis_.x(now)) + 0.5f;
    list->AddLine(ImVec2(px, inner.y0), ImVec2(px, inner.y1), kPlayhead);
    if (gesture_ == Gesture::Box) {
        const ImVec2 m = ImGui::GetIO().MousePos;
        const ImVec2 a(std::min(pressX_, m.x), std::min(pressY_, m.y)), z(std::max(pressX_, m.x), std::max(pressY_, m.y));
        list->AddRectFilled(a, z, kBox);
        list->AddRect(a, z, kBoxEdge);
    }
    list->PopClipRect();
    ImGui::EndChild();
    // Has to wait until here: toggling refills the vector that the span and the row references
    // above point into.
    if (toggleLayer_ >= 0) rows_.toggle(app.show(), toggleLayer_);
    toggleLayer_ = -1;
}

// Finds the key within kGrab pixels of the mouse; component is -1 for the mark at the foot, else
// the curve whose dot was hit. Key may be overwritten even when the result is false, so read the
// outputs only on true.
bool StudioPanel::keyUnder(const Area& body, float scroll, float mx, float my, KeyRef* key, int* component) const {
    const auto rows = rows_.rows();
    const std::size_t r = rows_.rowAt(my - body.y0 + scroll);
    if (r >= rows.size() || rows[r].track < 0) return false;
    const StudioRow& row = rows[r];
    const float y = body.y0 - scroll + row.top;
    const TrackKeys keys = trackKeys(trackOf(*show_, row.layer, row.track));
    // For a mouse at 400 this looks at keys from 395 to 405. The earliest that fits wins, not the
    // nearest.
    for (std::size_t k = keys.lowerBound(axis_.time(mx - kGrab)); k < keys.count; ++k) {
        const float x = axis_.x(keys.time(k));
        if (x > mx + kGrab) break;
        *key = KeyRef{row.layer, row.track, k};
        // The strip matches kCurveBottom: in a row 40 high the curves take 4 to 28 and the marks
        // the rest, so a press there never means a value.
        if (my >= y + row.height - 12.0f) {
            *component = -1;
            return true;
        }
        for (int c = 0; c < keys.components; ++c)
            if (std::fabs(rowValueY(row, y, keys.value(k, c)) - my) <= kGrab) {
                *component = c;
                return true;
            }
    }
    return false;
}

// Selects by time across and by whole rows down: a track row the box merely touches gives all its
// keys in the time span. The corners may come in any order. A click without a drag arrives as an
// empty box, which is how it clears the old selection unless add is set.
void StudioPanel::boxSelect(const Area& body, float scroll, float ax, float ay, float bx, float by, bool add) {
    selectionChanged_ = true;
    if (!add) selection_.clear();
    const double t0 = axis_.time(std::min(ax, bx)), t1 = axis_.time(std::max(ax, bx));
    // From window to content coordinates, in which the rows' tops are kept.
    const float c0 = std::min(ay, by) - body.y0 + scroll, c1 = std::max(ay, by) - body.y0 + scroll;
    const auto rows = rows_.rows();
    for (std::size_t r = rows_.rowAt(c0); r < rows.size() && rows[r].top <= c1; ++r) {
        if (rows[r].track < 0) continue;
        const TrackKeys keys = trackKeys(trackOf(*show_, rows[r].layer, rows[r].track));
        for (std::size_t k = keys.lowerBound(t0); k < keys.count && keys.time(k) <= t1; ++k) {
            const KeyRef ref{rows[r].layer, rows[r].track, k};
            // Keeps a key that was already selected from entering the list twice when adding.
            if (std::find(selection_.begin(), selection_.end(), ref) == selection_.end()) selection_.push_back(ref);
        }
    }
}

void StudioPanel::bodyInput(DemoApp& app, const Area& header, const Area& body, float scroll) {
    const ImGuiIO& io = ImGui::GetIO();
    const float mx = io.MousePos.x, my = io.MousePos.y;
    const bool hovered = ImGui::IsWindowHovered();
    const bool overBody = hovered && mx >= body.x0 && mx < body.x1 && my >= body.y0 && my < body.y1;
    const bool overHeader = hovered && mx >= header.x0 && mx < body.x0 && my >= body.y0 && my < body.y1;
    if (io.MouseWheel != 0.0f) {
        // One wheel notch scrolls three layer rows, 66 pixels.
        if (overHeader) ImGui::SetScrollY(scroll - io.MouseWheel * 3.0f * StudioRows::kLayerHeight);
        else if (overBody && io.KeyShift) axis_.pan(-io.MouseWheel * 60.0f);
        else if (overBody) axis_.zoom(mx, std::pow(1.25, double(io.MouseWheel)));
    }
    if (overBody && (ImGui::IsMouseClicked(ImGuiMouseButton_Middle) || ImGui::IsMouseClicked(ImGuiMouseButton_Right))) {
        gesture_ = Gesture::Pan;
        // A pan borrows loopFrom_ for the scroll position at the press; dragGesture reads it back
        // as that.
        pressX_ = mx, pressY_ = my, pressFrom_ = axis_.from, loopFrom_ = scroll;
    }
    if (overBody && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) pressBody(app, body, scroll, mx, my);
    // Called wherever the mouse is, so a drag goes on outside the body and its release is still
    // noticed.
    dragGesture(app, body, mx, my);
}

// Chooses the gesture from what lies under the mouse: a key's dot or mark first, then an interval
// on a layer row, else a selection box. It records the starting values from which dragGesture
// works until the release.
void StudioPanel::pressBody(DemoApp& app, const Area& body, float scroll, float mx, float my) {
    pressX_ = mx, pressY_ = my;
    movedBy_ = 0.0;
    const bool add = ImGui::GetIO().KeyShift;
    KeyRef key{};
    int component = -1;
    if (keyUnder(body, scroll, mx, my, &key, &component)) {
        const TrackKeys keys = trackKeys(trackOf(*show_, key.layer, key.track));
        if (component >= 0) {
            // A value drag changes a single key, so the selection shrinks to it even with Shift
            // held.
            select(key, false);
            gesture_ = Gesture::Value;
            valueKey_ = key;
            valueComponent_ = component;
            valueAtPress_ = keys.value(key.key, component);
        } else {
            // Pressing a key that is already selected without Shift keeps the selection, so the
            // whole group can be dragged. If the key ends up unselected, no drag starts.
            if (add || !selected(key)) select(key, add);
            gesture_ = selected(key) ? Gesture::MoveKeys : Gesture::None;
            // The key's own time, not the mouse's, so that snapping puts the key itself on the
            // grid.
            pressTime_ = keys.time(key.key);
        }
        // Only tells the user; the gesture goes on.
        if (const char* lock = editor_ ? editor_->locked(key) : nullptr) say(std::string("locked: ") + lock);
        // Paired with endDrag at the release. It is not called for Gesture::None, because
        // dragGesture returns early then and would never end the drag.
        if (gesture_ != Gesture::None && editor_) editor_->beginDrag();
        return;
    }
    // An interval's ends or its bar on a layer row.
    const auto rows = rows_.rows();
    const std::size_t r = rows_.rowAt(my - body.y0 + scroll);
    if (r < rows.size() && rows[r].track < 0) {
        const auto intervals = app.show().layers[std::size_t(rows[r].layer)]->intervals();
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            const float x0 = axis_.x(intervals[i].start);
            const float end = std::isfinite(intervals[i].end) ? intervals[i].end : app.show().endTime;
            const float x1 = axis_.x(end);
            // -1 is the start, 1 the end, 0 the bar between and 2 a miss. For a bar from 100 to
            // 200, 97 gives -1, 150 gives 0, 204 gives 1 and 210 gives 2. On a bar of a few pixels
            // the start wins.
            const int edge = std::fabs(mx - x0) <= kGrab ? -1 : std::fabs(mx - x1) <= kGrab ? 1 : mx > x0 && mx < x1 ? 0 : 2;
            if (edge == 2) continue;
            gesture_ = Gesture::Interval;
            intervalLayer_ = rows[r].layer, intervalIndex_ = i, intervalEdge_ = edge;
            // The time that snaps: the end when the end is dragged, else the start, also when the
            // whole bar moves.
            pressTime_ = edge == 1 ? end : intervals[i].start;
            if (editor_) editor_->beginDrag();
            return;
        }
    }
    gesture_ = Gesture::Box;
}

// Runs each frame during a gesture and finishes it once no button is down. Gestures of the ruler
// are left alone.
void StudioPanel::dragGesture(DemoApp& app, const Area& body, float mx, float my) {
    if (gesture_ == Gesture::None || gesture_ == Gesture::Scrub || gesture_ == Gesture::LoopStart ||
        gesture_ == Gesture::LoopEnd || gesture_ == Gesture::LoopMove)
        return;
    const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left) || ImGui::IsMouseDown(ImGuiMouseButton_Middle) ||
                      ImGui::IsMouseDown(ImGuiMouseButton_Right);
    // The whole distance since the press, not this frame's step. With a press time of 2.0, 0.01
    // seconds a pixel and a grid of 0.5, 47 pixels reach 2.47, snap to 2.5 and give 0.5.
    const double moved = snapped(pressTime_ + double(mx - pressX_) * axis_.secondsPerPixel) - pressTime_;
    std::string why;
    switch (gesture_) {
    case Gesture::Pan:
        // Worked out from the position at the press, so rounding does not build up over a long
        // pan.
        axis_.from = pressFrom_ - double(mx - pressX_) * axis_.secondsPerPixel;
        ImGui::SetScrollY(float(loopFrom_) - (my - pressY_));
        break;
    case Gesture::MoveKeys:
        // The two pixels keep a plain click from moving a key that lies off the grid: at 2.03 the
        // snapped distance is already -0.03 with the mouse still.
        if (editor_ && moved != movedBy_ && std::fabs(mx - pressX_) >= 2.0f) {
            // A refused move leaves movedBy_ alone, so the same distance is tried again in the
            // next frame.
            if (editor_->moveKeys(selection_, moved, &why)) movedBy_ = moved;
            else say("not moved: " + why);
            selectionChanged_ = true;  // the keys' places in their tracks
        }
        break;
    case Gesture::Interval:
        if (editor_ && moved != movedBy_) {
            if (editor_->moveInterval(intervalLayer_, intervalIndex_, intervalEdge_, moved, &why)) movedBy_ = moved;
            else say("not moved: " + why);
        }
        break;
    case Gesture::Value: {
        const auto rows = rows_.rows();
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const StudioRow& r) {
            return r.layer == valueKey_.layer && r.track == valueKey_.track;
        });
        // Also stops when the track's row is gone, as the scale comes from that row's range.
        if (!editor_ || it == rows.end() || my == pressY_) break;
        // Finer than the row's own scale, so that a short row still sets values closely.
        const float perPixel = (it->high - it->low) / kValuePixels;
        // Counted from the value at the press, with up as more. A row from -0.8 to 10.8 gives
        // 0.058 a pixel, so 50 pixels up add 2.9.
        if (!editor_->setValue(valueKey_, valueComponent_, valueAtPress_ + (pressY_ - my) * perPixel, &why))
            say("not changed: " + why);
        break;
    }
    default: break;
    }
    if (held) return;
    // The selection is made only at the release, with the scroll position of that moment.
    if (gesture_ == Gesture::Box) boxSelect(body, ImGui::GetScrollY(), pressX_, pressY_, mx, my, ImGui::GetIO().KeyShift);
    if ((gesture_ == Gesture::MoveKeys || gesture_ == Gesture::Value || gesture_ == Gesture::Interval) && editor_) {
        // The drag is closed before afterEdit runs, and this happens even if the mouse never
        // moved, since the press had already called beginDrag.
        editor_->endDrag();
        afterEdit(app);
    }
    gesture_ = Gesture::None;
}
