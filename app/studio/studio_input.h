// The desktop's keys and pointer as the studio panel reads them. Dear ImGui reads its input
// once a frame, so a key or button pressed and let go between two frames would never be
// seen pressed, and a release and the next press in one frame would make one long press:
// each key's release waits until a frame saw its press, and each button changes at most
// once a frame, the rest waiting in order. The modifiers are those of each key's own event
// and the pointer is where its events left it (the desktop's reading lags behind them).
#pragma once
#include <SDL.h>

class StudioInput {
public:
    void key(const SDL_KeyboardEvent& key);
    void button(const SDL_MouseButtonEvent& button);
    void motion(int x, int y);
    void left() { pointerKnown_ = false; }

    // Around a panel frame: before the backend's frame, after it (before ImGui::NewFrame),
    // and after ImGui::NewFrame.
    void beforeFrame();
    void afterBackendFrame();
    void afterFrame();

private:
    static constexpr int kHeld = 16;
    static void feed(const SDL_KeyboardEvent& key);
    void press(const SDL_MouseButtonEvent& button);

    SDL_Scancode freshDowns_[kHeld] = {};  // keys pressed since the last frame
    int freshCount_ = 0;
    struct HeldUp {
        SDL_KeyboardEvent key;
        unsigned frame;
    };
    HeldUp heldUps_[kHeld] = {};
    int heldCount_ = 0;
    SDL_MouseButtonEvent waiting_[kHeld] = {};  // button changes for later frames, in order
    int waitingCount_ = 0;
    bool down_[3] = {};     // left, right, middle
    bool changed_[3] = {};  // since the last frame
    unsigned frames_ = 0;
    int x_ = 0, y_ = 0;
    bool pointerKnown_ = false;
};
