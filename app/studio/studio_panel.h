// The studio's timeline panel, drawn with Dear ImGui under the show's picture: a tool bar
// with the inspector, the ruler with the playhead and the loop, and the rows of layers and
// key tracks. Scrubbing, zoom and pan, mute and solo, opening layers and selecting keys are
// its own; edits go through the StudioEditor. Draws only what lies on screen.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "app/studio/beat_ruler.h"
#include "app/studio/studio_editor.h"
#include "app/studio/studio_rows.h"
#include "app/studio/studio_time.h"

class DemoApp;
struct Show;
struct ImDrawList;
struct ImVec2;

class StudioPanel {
public:
    // The panel fills x0 .. x1, y0 .. y1 of the window.
    void draw(DemoApp& app, float x0, float y0, float x1, float y1);
    // After a load: the rows again, mute and solo applied to the new layers, the selection
    // kept where it still names keys.
    void loaded(DemoApp& app);
    void setEditor(StudioEditor* editor) { editor_ = editor; }

    // Shortcuts, from the window's keys.
    void undo(DemoApp& app);
    void redo(DemoApp& app);
    void save(DemoApp& app);
    void deleteSelected(DemoApp& app);
    void addKeyAtPlayhead(DemoApp& app);

    // Opens (or closes) every layer's track rows.
    void openAll(const Show& show, bool open) { rows_.openAll(show, open); }

    const std::vector<KeyRef>& selection() const { return selection_; }
    const TimeAxis& axis() const { return axis_; }
    const StudioRows& rows() const { return rows_; }
    void say(std::string message) { status_ = std::move(message); }

    static constexpr float kHeaderWidth = 250.0f, kRulerHeight = 26.0f;

private:
    struct Area {
        float x0, y0, x1, y1;
    };
    void toolBar(DemoApp& app);
    void inspector(DemoApp& app);
    void ruler(DemoApp& app, ImDrawList* list, const Area& a, float now);
    void rowsArea(DemoApp& app, const Area& header, const Area& body, float now);
    void layerHeader(DemoApp& app, ImDrawList* list, const StudioRow& row, float y, const Area& header);
    void layerBody(DemoApp& app, ImDrawList* list, const StudioRow& row, float y, const Area& body);
    void trackBody(ImDrawList* list, const StudioRow& row, float y, const Area& body);
    void bodyInput(DemoApp& app, const Area& header, const Area& body, float scroll);
    bool keyUnder(const Area& body, float scroll, float mx, float my, KeyRef* key, int* component) const;
    void boxSelect(const Area& body, float scroll, float ax, float ay, float bx, float by, bool add);
    void pressBody(DemoApp& app, const Area& body, float scroll, float mx, float my);
    void dragGesture(DemoApp& app, const Area& body, float mx, float my);
    void applyMutes(DemoApp& app);
    bool selected(const KeyRef& key) const;
    void select(const KeyRef& key, bool add);
    void afterEdit(DemoApp& app);
    double snapped(double t) const;

    StudioEditor* editor_ = nullptr;
    const Show* show_ = nullptr;  // the show of the frame being drawn
    // What the ruler marks and drags snap to: bars and beats once the music has a tempo,
    // else seconds and frames.
    TimeGrid seconds_;
    BeatRuler beats_;
    const TimeGrid* grid_ = &seconds_;
    TimeAxis axis_;
    bool fitted_ = false;
    StudioRows rows_;
    std::vector<unsigned char> muted_, soloed_;  // per layer, for the session
    std::vector<KeyRef> selection_;
    // The selection sorted, for looking keys up while drawing; made again after a change.
    mutable std::vector<KeyRef> sorted_;
    mutable bool selectionChanged_ = true;
    std::vector<RulerMark> marks_ = std::vector<RulerMark>(512);
    std::string status_;
    char text_[256] = {};

    // Mouse gestures over the rows and the ruler.
    enum class Gesture { None, Scrub, LoopStart, LoopEnd, LoopMove, Pan, Box, MoveKeys, Value, Interval };
    Gesture gesture_ = Gesture::None;
    float pressX_ = 0.0f, pressY_ = 0.0f;
    double pressTime_ = 0.0, pressFrom_ = 0.0, loopFrom_ = 0.0, loopTo_ = 0.0;
    double movedBy_ = 0.0;  // the seconds the dragged keys or interval have moved so far
    KeyRef valueKey_{};
    int valueComponent_ = 0;
    float valueAtPress_ = 0.0f;
    int intervalLayer_ = 0, intervalEdge_ = 0;
    std::size_t intervalIndex_ = 0;
    int toggleLayer_ = -1;  // a layer row whose arrow was pressed this frame
};
