// The set-up dialog's controls drawn with Dear ImGui over the dialog's model, and the keys
// the dialog answers. Needs a current ImGui context only, no window: the window and its
// event loop are setup_dialog_window.cpp's.
#pragma once
#include <imgui.h>

#include <vector>

#include "framework/enum/setup_dialog.h"
#include "framework/enum/setup_picture.h"

// Pixel size of the dialog's window.
constexpr int kSetupDialogWidth = 400;
constexpr int kSetupDialogHeight = 412;

// Where a control (or a group box, id 0) was drawn, in window pixels.
struct PlacedControl {
    int id;
    ImVec2 min, max;
};

class SetupDialogView {
public:
    explicit SetupDialogView(SetupDialog& dialog) : dialog_(dialog) {}

    // The colours and tight spacing the layout is made for, on the current ImGui context.
    static void applyStyle();

    // One frame of the dialog, between ImGui::NewFrame and ImGui::Render. When `placed` is
    // given it receives every control's rectangle.
    void draw(ImTextureID picture, std::vector<PlacedControl>* placed = nullptr);

    // Enter is "run demo" and Esc "run away", except while a drop-down list is open: then
    // either key closes the list only (with the next frame), as a list box's own keys do.
    void enter();
    void escape();

private:
    void comboBox(int id, const ComboBoxModel& list, float x, float y, float w);
    void place(int id);
    bool listOpen() const;

    SetupDialog& dialog_;
    std::vector<PlacedControl>* placed_ = nullptr;
    bool closeList_ = false;
};
