/*
 * Passes SDL's key and mouse events on to Dear ImGui at the pace of its frames. Events come in
 * through key, button and motion; beforeFrame lets out what was held back, afterBackendFrame
 * writes the buttons and pointer over the backend's own, and afterFrame starts a new count of what
 * is fresh. All three must run in that order in each frame, or held events stay held.
 */
#include "app/studio/studio_input.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

namespace {

int buttonIndex(Uint8 button) {
    return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : -1;
}

}  // namespace

void StudioInput::feed(const SDL_KeyboardEvent& key) {
    ImGui_ImplSDL2_ProcessEvent(reinterpret_cast<const SDL_Event*>(&key));
    // The backend reads the modifiers as the whole queue left them.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = key.keysym.mod & KMOD_SHIFT;
    io.KeyCtrl = key.keysym.mod & KMOD_CTRL;
    io.KeyAlt = key.keysym.mod & KMOD_ALT;
    io.KeySuper = key.keysym.mod & KMOD_GUI;
}

void StudioInput::key(const SDL_KeyboardEvent& key) {
    const bool fresh = std::find(freshDowns_, freshDowns_ + freshCount_, key.keysym.scancode) != freshDowns_ + freshCount_;
    // With the list full, a release is passed on at once.
    if (key.type == SDL_KEYUP && fresh && heldCount_ < kHeld) {
        heldUps_[heldCount_++] = HeldUp{key, frames_};
        return;
    }
    feed(key);
    // A repeated key-down is not noted twice, so it takes no second place in the list.
    if (key.type == SDL_KEYDOWN && !fresh && freshCount_ < kHeld) freshDowns_[freshCount_++] = key.keysym.scancode;
}

void StudioInput::press(const SDL_MouseButtonEvent& b) {
    const int i = buttonIndex(b.button);
    down_[i] = b.type == SDL_MOUSEBUTTONDOWN;
    changed_[i] = true;
    x_ = b.x, y_ = b.y;
    pointerKnown_ = true;
}

void StudioInput::button(const SDL_MouseButtonEvent& b) {
    const int i = buttonIndex(b.button);
    if (i < 0) return;
    // A change also waits when others are waiting already, which keeps the order between different
    // buttons.
    if (waitingCount_ == 0 && !changed_[i]) press(b);
    else if (waitingCount_ < kHeld) waiting_[waitingCount_++] = b;
}

void StudioInput::motion(int x, int y) {
    x_ = x, y_ = y;
    pointerKnown_ = true;
}

void StudioInput::beforeFrame() {
    // Releases whose presses the last frame saw.
    int kept = 0;
    for (int i = 0; i < heldCount_; ++i) {
        // A release noted at frame count 7 goes out once the count is 8, when one frame has seen
        // the press.
        if (frames_ > heldUps_[i].frame) feed(heldUps_[i].key);
        else heldUps_[kept++] = heldUps_[i];
    }
    heldCount_ = kept;
    // Button changes, in order, one per button.
    int taken = 0;
    while (taken < waitingCount_ && !changed_[buttonIndex(waiting_[taken].button)]) press(waiting_[taken++]);
    // Left up, left down, right down: the first is taken, the second stops the loop, and both
    // remaining ones move to the front.
    std::copy(waiting_ + taken, waiting_ + waitingCount_, waiting_);
    waitingCount_ -= taken;
}

void StudioInput::afterBackendFrame() {
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < 3; ++i) io.MouseDown[i] = down_[i];
    // A held button keeps the pointer known even after left(), so a drag goes on from its last
    // place.
    if (pointerKnown_ || down_[0] || down_[1] || down_[2]) io.MousePos = ImVec2(float(x_), float(y_));
}

void StudioInput::afterFrame() {
    ++frames_;
    freshCount_ = 0;
    std::fill(changed_, changed_ + 3, false);
}
