/*
 * Draws one frame of the set-up dialog from its model and sends the user's clicks and choices back
 * to the dialog. Positions are given in dialog units and turned into pixels by at(), while sizes
 * that depend on text are measured with ImGui. draw() reads the model by reference, so a command
 * sent in mid-frame already shows in the controls drawn after it. enter() and escape() run between
 * frames: with a list open they leave a request in closeList_, which the next draw() carries out
 * and clears.
 */
#include "framework/enum/setup_dialog_draw.h"

#include <algorithm>

namespace {

// Dialog units of the 8-point dialog font, in pixels: the 267 x 185 unit picture area is
// the 400 x 300 pixel picture.
constexpr float kUnitX = 400.0f / 267.0f;
// 254 units times 300/185 is 411.9, which rounds to 412. The check below keeps the window height
// in step with this scale.
constexpr float kUnitY = 300.0f / 185.0f;
static_assert(kSetupDialogHeight == static_cast<int>(254 * kUnitY + 0.5f));

// Space kept between a control and the edge of its group box, and between two controls.
constexpr float kMargin = 4.0f;

ImVec2 at(float x, float y) { return ImVec2(x * kUnitX, y * kUnitY); }

// The frame starts 4 units below y so that its top edge runs behind the title, which is drawn at y
// itself.
void groupBox(const char* text, float x, float y, float w, float h) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p0 = at(x, y + 4), p1 = at(x + w, y + h);
    draw->AddRect(p0, p1, ImGui::GetColorU32(ImGuiCol_Border));
    const ImVec2 t = at(x + 4, y);
    const ImVec2 size = ImGui::CalcTextSize(text);
    // Painting the window's background over the top edge makes the gap the title sits in, so this
    // has to come after the frame and before the text.
    draw->AddRectFilled(t, ImVec2(t.x + size.x + 4, t.y + size.y),
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->AddText(ImVec2(t.x + 2, t.y), ImGui::GetColorU32(ImGuiCol_Text), text);
}

// Width of a radio button with its label.
float radioWidth(const char* text) {
    // ImGui draws the round button as a square of the frame height, then the inner spacing, then
    // the label. The result therefore follows the font and the values set in applyStyle().
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(text).x;
}

}  // namespace

void SetupDialogView::applyStyle() {
    ImGui::StyleColorsLight();
    // Tight spacing, so the controls fit the dialog's own boxes.
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.FramePadding = ImVec2(3, 1);
    style.ItemInnerSpacing = ImVec2(3, 3);
}

// ImGui reports the rectangle of the last item submitted, so this must be called straight after
// the control it records.
void SetupDialogView::place(int id) {
    if (placed_) placed_->push_back({id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

bool SetupDialogView::listOpen() const {
    return ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// The list can't be closed from here, because ImGui closes a popup from inside its own begin and
// end. The request waits in closeList_ until comboBox() draws the open list.
void SetupDialogView::enter() {
    if (listOpen()) closeList_ = true;
    else dialog_.command(kIdRunDemo, 0);
}

void SetupDialogView::escape() {
    if (listOpen()) closeList_ = true;
    else dialog_.command(kIdRunAway, 0);
}

void SetupDialogView::comboBox(int id, const ComboBoxModel& list, float x, float y, float w) {
    ImGui::SetCursorPos(at(x, y));
    ImGui::SetNextItemWidth(w * kUnitX);
    ImGui::PushID(id);
    ImGui::BeginDisabled(!list.enabled);
    // A selection of -1, or one past the end of the items, shows an empty box instead of reading
    // outside the vector.
    const char* shown = list.selection >= 0 && static_cast<size_t>(list.selection) < list.items.size()
                            ? list.items[list.selection].c_str()
                            : "";
    // The label is empty, so PushID(id) above is what keeps the three combo boxes apart for ImGui.
    const bool open = ImGui::BeginCombo("", shown);
    // The combo's own rectangle, not its list's.
    if (placed_) placed_->push_back({id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    if (open) {
        // The list refers to the dialog's own model, so its size and selection are read afresh on
        // each pass, after a choice as well.
        for (size_t i = 0; i < list.items.size(); ++i) {
            if (ImGui::Selectable(list.items[i].c_str(), static_cast<int>(i) == list.selection))
                dialog_.chooseListItem(id, static_cast<int>(i));
        }
        if (closeList_) ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

void SetupDialogView::draw(ImTextureID picture, std::vector<PlacedControl>* placed) {
    placed_ = placed;
    const SetupDialogModel& m = dialog_.model();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kSetupDialogWidth, kSetupDialogHeight));
    ImGui::Begin(kSetupDialogCaption, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorPos(ImVec2(0, 0));
    ImGui::Image(picture, ImVec2(kSetupPictureWidth, kSetupPictureHeight));

    groupBox(SetupDialogModel::adapterGroup, 4, 187, 124, 28);
    comboBox(kIdAdapterList, m.adapterList, 8, 199, 115);
    groupBox(SetupDialogModel::deviceGroup, 5, 219, 122, 29);
    comboBox(kIdDeviceList, m.deviceList, 10, 231, 112);
    groupBox(SetupDialogModel::modeGroup, 133, 187, 132, 40);
    if (placed_) placed_->push_back({0, at(133, 191), at(265, 227)});
    comboBox(kIdModeList, m.modeList, 138, 198, 125);

    // The dialog's places for the two buttons, moved left as far as their labels in this
    // font need to end inside the group box.
    const float groupRight = at(265, 0).x - kMargin;
    // The dialog's place is 205 units, or 307.1 pixels, and the right limit is 393.0. A button 100
    // pixels wide would have to start at 293.0, so that smaller value is taken.
    const float fullX = std::min(at(205, 0).x, groupRight - radioWidth(m.fullScreenButton.text));
    // This starts from fullX, so when the full screen button moves left, this one makes room for
    // it.
    const float windowedX = std::min(at(154, 0).x, fullX - kMargin - radioWidth(m.windowedButton.text));
    const struct {
        int id;
        const RadioButtonModel& button;
        float x, y;
    } radios[] = {{kIdWindowed, m.windowedButton, windowedX, at(0, 214).y},
                  {kIdFullScreen, m.fullScreenButton, fullX, at(0, 215).y}};
    for (const auto& r : radios) {
        ImGui::SetCursorPos(ImVec2(r.x, r.y));
        ImGui::BeginDisabled(!r.button.enabled);
        if (ImGui::RadioButton(r.button.text, r.button.checked)) dialog_.clickRadio(r.id);
        place(r.id);
        ImGui::EndDisabled();
    }

    ImGui::SetCursorPos(at(153, 232));
    if (ImGui::Button(SetupDialogModel::runDemoText, at(49, 14))) dialog_.command(kIdRunDemo, 0);
    place(kIdRunDemo);
    ImGui::SetCursorPos(at(207, 232));
    if (ImGui::Button(SetupDialogModel::runAwayText, at(50, 14))) dialog_.command(kIdRunAway, 0);
    place(kIdRunAway);
    ImGui::End();
    // A close request lasts for one frame, and the caller's vector is not kept beyond this call.
    closeList_ = false;
    placed_ = nullptr;
}
