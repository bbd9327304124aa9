// The studio in the player's window (development mode, windowed use): Tab opens it, the
// window grows to hold the show's picture at its own size above the timeline panel, and
// closing it gives the window back its size. It reads the desktop's events before they
// become the player's messages (the panel's mouse, its shortcuts, typing in the
// inspector) and draws the panel over the window after the picture was put there, so the
// picture's pixels are those the show drew.
#pragma once
#include <SDL.h>

#include "app/demo/demo_studio.h"
#include "app/studio/studio_input.h"
#include "app/studio/studio_panel.h"

struct ImGuiContext;

class StudioView final : public DemoStudio {
public:
    StudioView();
    ~StudioView() override;
    StudioView(const StudioView&) = delete;
    StudioView& operator=(const StudioView&) = delete;

    void frame(DemoApp& app) override;
    void loaded(DemoApp& app) override;
    void setEditor(StudioEditor* editor) { panel_.setEditor(editor); }
    bool isOpen() const { return open_; }
    StudioPanel& panel() { return panel_; }

    // The panel's height under the picture, and the least width of the grown window.
    static constexpr int kPanelHeight = 360, kMinWidth = 960;

private:
    enum Action : unsigned { kToggle = 1, kUndo = 2, kRedo = 4, kSave = 8, kDelete = 16, kAddKey = 32 };

    static bool tap(const SDL_Event& event, void* self);
    static void overlay(void* self, int width, int height);
    bool onEvent(const SDL_Event& event);
    bool onKey(const SDL_KeyboardEvent& key);
    void runActions(DemoApp& app);
    bool start(DemoApp& app);
    void openPanel(DemoApp& app);
    void closePanel(DemoApp& app);

    StudioPanel panel_;
    DemoApp* app_ = nullptr;  // the application whose device draws the panel, while open
    ImGuiContext* context_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;  // the context the panel's GL objects belong to
    unsigned actions_ = 0;
    bool open_ = false;
    bool frameBegun_ = false;  // a panel frame made and not yet drawn
    int savedWidth_ = 0, savedHeight_ = 0, savedX_ = 0, savedY_ = 0;
    int pictureHeight_ = 0;
    StudioInput input_;
};
