// The panel's rows: layer and track headers, intervals, keys and curves, and the mouse over
// them (selecting, dragging keys, values and intervals, box selection, pan and zoom).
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

constexpr float kDiamond = 4.0f;

const KeyTrack* trackOf(const Show& show, int layer, int track) {
    const NamedTrack* t = rowTrack(show, layer, track);
    return t ? t->track : nullptr;
}

// An interval without a finite end runs to the show's end, but never to before its own start:
// start 40 in a show ending at 30 gives 40, not a bar running backwards.
float endOf(const LayerInterval& i, const Show& show) {
    return std::isfinite(i.end) ? i.end : std::max(show.endTime, i.start);
}

void diamond(ImDrawList* list, float x, float y, ImU32 colour) {
    list->AddQuadFilled(ImVec2(x, y - kDiamond), ImVec2(x + kDiamond, y), ImVec2(x, y + kDiamond),
                        ImVec2(x - kDiamond, y), colour);
}

}  // namespace

// Draws one row's left part. A track row is only painted and returns early; a layer row also holds
// three ImGui buttons, so its clicks are handled here while drawing.
void StudioPanel::layerHeader(DemoApp& app, ImDrawList* list, const StudioRow& row, float y, const Area& h) {
    const StudioLayerLabel& label = rows_.label(row.layer);
    const bool muted = app.show().layers[std::size_t(row.layer)]->muted();
    const ImU32 text = muted ? kLabelDim : kLabel;
    if (row.track >= 0) {
        list->AddRectFilled(ImVec2(h.x0, y), ImVec2(h.x1, y + row.height), kTrackBack);
        const KeyTrack* track = trackOf(app.show(), row.layer, row.track);
        list->AddText(ImVec2(h.x0 + 24.0f, y + 3.0f), text, rowTrack(app.show(), row.layer, row.track)->name);
        const TrackKeys keys = trackKeys(track);
        float x = h.x0 + 24.0f;
        // Uses the same kCurves index as trackBody, so each component's name has the colour of its
        // curve.
        for (int c = 0; c < keys.components; ++c, x += 16.0f)
            list->AddText(ImVec2(x, y + 20.0f), kCurves[c], componentName(track->kind(), c));
        return;
    }
    list->AddRectFilled(ImVec2(h.x0, y), ImVec2(h.x1, y + row.height), row.layer % 2 ? kRowBackAlt : kRowBack);
    const bool open = rows_.opened(row.layer);
    const float cx = h.x0 + 9.0f, cy = y + row.height * 0.5f;
    if (open) list->AddTriangleFilled(ImVec2(cx - 4, cy - 2), ImVec2(cx + 4, cy - 2), ImVec2(cx, cy + 3), text);
    else list->AddTriangleFilled(ImVec2(cx - 2, cy - 4), ImVec2(cx - 2, cy + 4), ImVec2(cx + 3, cy), text);
    std::snprintf(text_, sizeof text_, "%s", label.name.c_str());
    list->AddText(ImVec2(h.x0 + 18.0f, y + 4.0f), text, text_);
    // The buffer can be used again at once, because AddText has already turned the name into
    // vertices.
    std::snprintf(text_, sizeof text_, "%s %s", label.kind.c_str(), label.source.c_str());
    // The buttons begin 46 pixels from the right edge; clipping at 50 keeps a long source name
    // from running under them.
    list->PushClipRect(ImVec2(h.x0, y), ImVec2(h.x1 - 50.0f, y + row.height), true);
    list->AddText(ImVec2(h.x0 + 24.0f + ImGui::CalcTextSize(label.name.c_str()).x, y + 4.0f), kLabelDim, text_);
    list->PopClipRect();
    // Mute and solo, and the arrow that opens the layer's tracks.
    ImGui::PushID(row.layer);
    // The ids "open", "M" and "S" repeat on every layer row. The layer number pushed above tells
    // them apart, so PopID has to come after all three buttons.
    ImGui::SetCursorScreenPos(ImVec2(h.x0, y));
    // The rows are laid out again once this frame's are drawn.
    if (ImGui::InvisibleButton("open", ImVec2(18.0f, row.height))) toggleLayer_ = row.layer;
    const std::size_t i = std::size_t(row.layer);
    const ImVec4 on(0.85f, 0.45f, 0.1f, 1.0f);
    for (int b = 0; b < 2; ++b) {
        unsigned char& flag = b == 0 ? muted_[i] : soloed_[i];
        ImGui::SetCursorScreenPos(ImVec2(h.x1 - 46.0f + 22.0f * float(b), y + 2.0f));
        // Copied before the button, since a click flips the flag in between; testing the flag
        // again would leave the style push and pop unmatched.
        const bool lit = flag;
        if (lit) ImGui::PushStyleColor(ImGuiCol_Button, on);
        if (ImGui::SmallButton(b == 0 ? "M" : "S")) {
            flag ^= 1;
            applyMutes(app);
        }
        if (lit) ImGui::PopStyleColor();
    }
    ImGui::PopID();
}

void StudioPanel::layerBody(DemoApp& app, ImDrawList* list, const StudioRow& row, float y, const Area& b) {
    const Layer& layer = *app.show().layers[std::size_t(row.layer)];
    list->AddRectFilled(ImVec2(b.x0, y), ImVec2(b.x1, y + row.height), row.layer % 2 ? kRowBackAlt : kRowBack);
    const ImU32 bar = layer.muted() ? kIntervalMuted : kInterval;
    for (const LayerInterval& i : layer.intervals()) {
        // Clamped to one pixel outside the body, so a deep zoom gives no huge coordinates while
        // the test below still sees what lies off screen. In a body from 250 to 1000, a bar from
        // 100 to 2000 is drawn from 249 to 1001.
        const float x0 = std::max(b.x0 - 1.0f, axis_.x(i.start));
        const float x1 = std::min(b.x1 + 1.0f, axis_.x(endOf(i, app.show())));
        if (x1 < b.x0 || x0 > b.x1) continue;
        // At least one pixel wide, so a very short interval still shows when zoomed out.
        list->AddRectFilled(ImVec2(x0, y + 4.0f), ImVec2(std::max(x1, x0 + 1.0f), y + row.height - 4.0f), bar, 2.0f);
        if (i.clear)  // a clear: a white wedge at the interval's start
            list->AddTriangleFilled(ImVec2(x0, y + 4.0f), ImVec2(x0 + 7.0f, y + 4.0f), ImVec2(x0, y + 11.0f),
                                    kClearMark);
    }
    if (rows_.opened(row.layer) || !layer.effect()) return;
    // A closed layer shows where its keys lie.
    const double t0 = axis_.time(b.x0), t1 = axis_.time(b.x1);
    for (const NamedTrack& t : layer.effect()->tracks()) {
        const TrackKeys keys = trackKeys(t.track);
        // Reset for each track. Keys that fall in one pixel column, such as 300.2 and 300.9, share
        // a single tick, which bounds the lines drawn for a dense track by the body's width.
        float last = -1e9f;
        for (std::size_t k = keys.lowerBound(t0); k < keys.count && keys.time(k) <= t1; ++k) {
            const float x = std::floor(axis_.x(keys.time(k)));
            if (x == last) continue;
            last = x;
            list->AddLine(ImVec2(x + 0.5f, y + row.height - 6.0f), ImVec2(x + 0.5f, y + row.height), kKey);
        }
    }
}

// Takes the show from show_, which must be set for this frame before the rows are drawn.
void StudioPanel::trackBody(ImDrawList* list, const StudioRow& row, float y, const Area& b) {
    list->AddRectFilled(ImVec2(b.x0, y), ImVec2(b.x1, y + row.height), kTrackBack);
    const TrackKeys keys = trackKeys(trackOf(*show_, row.layer, row.track));
    if (keys.count == 0) return;
    const double t0 = axis_.time(b.x0), t1 = axis_.time(b.x1);
    // Takes one key beyond each edge so that the curves run on to both sides. With keys at 0, 1,
    // 2, 3, 4 and a view of 1.5 to 2.5, first is 2, last is 4 and from is 1. The marks below start
    // at first instead.
    const std::size_t first = keys.lowerBound(t0), last = std::min(keys.count, keys.lowerBound(t1) + 1);
    const std::size_t from = first ? first - 1 : 0;
    // Curves: linear between keys, flat before the first and after the last.
    for (int c = 0; c < keys.components; ++c) {
        // Starting at the left edge with the first taken key's value gives the flat run before a
        // track's first key.
        float px = b.x0, py = rowValueY(row, y, keys.value(from, c));
        for (std::size_t k = from; k < last; ++k) {
            const float x = axis_.x(keys.time(k)), vy = rowValueY(row, y, keys.value(k, c));
            // Drops keys less than a pixel from the last point drawn, not from the last key, so
            // small steps add up until one is drawn. The first and last taken keys are never
            // dropped, as they anchor the ends.
            if (k + 1 < last && x - px < 1.0f && k != from) continue;
            list->AddLine(ImVec2(std::max(px, b.x0 - 1.0f), py), ImVec2(std::min(x, b.x1 + 1.0f), vy), kCurves[c]);
            px = x, py = vy;
        }
        if (px < b.x1) list->AddLine(ImVec2(std::max(px, b.x0), py), ImVec2(b.x1, py), kCurves[c]);
    }
    // Keys: a mark at the foot, and a dot on each curve where there is room.
    const bool dots = last - from >= 2 && axis_.x(keys.time(last - 1)) - axis_.x(keys.time(from)) > 8.0f * float(last - from);
    float lastX = -1e9f;
    for (std::size_t k = first; k < last; ++k) {
        const float x = axis_.x(keys.time(k));
        // Half a mark's width past the edge is allowed, so a diamond slides out of view instead of
        // vanishing.
        if (x > b.x1 + kDiamond) break;
        if (std::floor(x) == lastX) continue;
        lastX = std::floor(x);
        const KeyRef ref{row.layer, row.track, k};
        // Selection wins over the lock, so a selected key that is locked shows as selected.
        const ImU32 colour = selected(ref) ? kKeySelected : (editor_ && editor_->locked(ref)) ? kKeyLocked : kKey;
        diamond(list, x, y + row.height - 6.0f, colour);
        if (!dots) continue;
        for (int c = 0; c < keys.components; ++c)
            list->AddCircleFilled(ImVec2(x, rowValueY(row, y, keys.value(k, c))), 2.5f, colour);
    }
}
