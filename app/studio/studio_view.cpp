#include "app/studio/studio_view.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

#include "app/demo/demo_app.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/win/win_sdl.h"

StudioView::StudioView() { winSetEventTap(tap, this); }

StudioView::~StudioView() {
    winSetEventTap(nullptr, nullptr);
    setGLPresentOverlay(nullptr, nullptr);
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    // The GL objects went with the device's context when the window closed.
    if (SDL_GL_GetCurrentContext()) ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

bool StudioView::tap(const SDL_Event& event, void* self) { return static_cast<StudioView*>(self)->onEvent(event); }

bool StudioView::onKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const bool ctrl = key.keysym.mod & KMOD_CTRL, shift = key.keysym.mod & KMOD_SHIFT;
    const bool typing = open_ && ImGui::GetIO().WantTextInput;
    if (sym == SDLK_TAB && !typing && !(key.keysym.mod & (KMOD_CTRL | KMOD_ALT))) {
        if (key.type == SDL_KEYDOWN && !key.repeat) actions_ |= kToggle;
        return true;
    }
    if (!open_) return false;
    const bool fresh = std::find(freshDowns_, freshDowns_ + freshCount_, key.keysym.scancode) != freshDowns_ + freshCount_;
    if (key.type == SDL_KEYUP && fresh && heldCount_ < kHeldKeys) {
        heldUps_[heldCount_++] = HeldUp{key, frames_};
    } else {
        feedKey(key);
        if (key.type == SDL_KEYDOWN && !fresh && freshCount_ < kHeldKeys) freshDowns_[freshCount_++] = key.keysym.scancode;
    }
    if (typing) return true;
    unsigned action = 0;
    if (ctrl && sym == SDLK_z) action = shift ? kRedo : kUndo;
    else if (ctrl && sym == SDLK_y) action = kRedo;
    else if (ctrl && sym == SDLK_s) action = kSave;
    else if (sym == SDLK_DELETE && !ctrl) action = kDelete;
    else if (sym == SDLK_INSERT && !ctrl) action = kAddKey;
    if (!action) return false;
    if (key.type == SDL_KEYDOWN && !key.repeat) actions_ |= action;
    return true;
}

void StudioView::feedKey(const SDL_KeyboardEvent& key) {
    ImGui_ImplSDL2_ProcessEvent(reinterpret_cast<const SDL_Event*>(&key));
    // The backend reads the modifiers as the whole queue left them.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = key.keysym.mod & KMOD_SHIFT;
    io.KeyCtrl = key.keysym.mod & KMOD_CTRL;
    io.KeyAlt = key.keysym.mod & KMOD_ALT;
    io.KeySuper = key.keysym.mod & KMOD_GUI;
}

// Before a frame: the releases held since before the last frame, whose presses it saw.
void StudioView::releaseHeldKeys() {
    int kept = 0;
    for (int i = 0; i < heldCount_; ++i) {
        if (frames_ > heldUps_[i].frame) feedKey(heldUps_[i].key);
        else heldUps_[kept++] = heldUps_[i];
    }
    heldCount_ = kept;
}

bool StudioView::onEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return onKey(e.key);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseX_ = e.button.x, mouseY_ = e.button.y;
        mouseKnown_ = true;
        [[fallthrough]];
    case SDL_MOUSEWHEEL:
    case SDL_TEXTINPUT:
        if (!open_) return false;
        ImGui_ImplSDL2_ProcessEvent(&e);
        return true;
    case SDL_MOUSEMOTION:
        mouseX_ = e.motion.x, mouseY_ = e.motion.y;
        mouseKnown_ = true;
        return false;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouseKnown_ = false;
        if (open_) ImGui_ImplSDL2_ProcessEvent(&e);
        return false;
    default: return false;
    }
}

void StudioView::overlay(void* self, int, int) {
    auto* view = static_cast<StudioView*>(self);
    if (!view->open_ || !view->frameBegun_) return;
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    view->frameBegun_ = false;
}

bool StudioView::start(DemoApp& app) {
    if (context_) return true;
    window_ = winSdlWindow(app.window());
    SDL_GLContext gl = SDL_GL_GetCurrentContext();
    if (!window_ || !gl) return false;
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.ItemSpacing = ImVec2(6.0f, 4.0f);
    ImGui_ImplSDL2_InitForOpenGL(window_, gl);
    ImGui_ImplOpenGL3_Init("#version 330");
    gl_ = gl;
    return true;
}

void StudioView::openPanel(DemoApp& app) {
    if (!app.windowed() || !start(app)) return;
    SDL_GetWindowSize(window_, &savedWidth_, &savedHeight_);
    const int pictureWidth = int(app.backBufferWidth());
    pictureHeight_ = int(app.backBufferHeight());
    const int width = std::max(pictureWidth, kMinWidth);
    SDL_GetWindowPosition(window_, &savedX_, &savedY_);
    SDL_SetWindowSize(window_, width, pictureHeight_ + kPanelHeight);
    // The grown window stays on its display where it fits.
    SDL_Rect screen{};
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0) {
        const int x = std::clamp(savedX_, screen.x, std::max(screen.x, screen.x + screen.w - width));
        const int y = std::clamp(savedY_, screen.y, std::max(screen.y, screen.y + screen.h - pictureHeight_ - kPanelHeight));
        SDL_SetWindowPosition(window_, x, y);
    }
    const int x = (width - pictureWidth) / 2;
    const RECT box{x, 0, x + pictureWidth, pictureHeight_};
    app.setPictureBox(&box);
    setGLPresentOverlay(overlay, this);
    open_ = true;
    panel_.loaded(app);
}

void StudioView::closePanel(DemoApp& app) {
    if (frameBegun_) ImGui::EndFrame();
    frameBegun_ = false;
    open_ = false;
    setGLPresentOverlay(nullptr, nullptr);
    app.setPictureBox(nullptr);
    SDL_SetWindowSize(window_, savedWidth_, savedHeight_);
    SDL_SetWindowPosition(window_, savedX_, savedY_);
}

void StudioView::runActions(DemoApp& app) {
    const unsigned actions = actions_;
    actions_ = 0;
    if (actions & kUndo) panel_.undo(app);
    if (actions & kRedo) panel_.redo(app);
    if (actions & kDelete) panel_.deleteSelected(app);
    if (actions & kAddKey) panel_.addKeyAtPlayhead(app);
    if (actions & kSave) panel_.save(app);
}

void StudioView::frame(DemoApp& app) {
    if (actions_ & kToggle) {
        actions_ &= ~unsigned(kToggle);
        if (open_) closePanel(app);
        else openPanel(app);
    }
    // Full screen has no room for the panel.
    if (open_ && !app.windowed()) closePanel(app);
    if (!open_) {
        actions_ = 0;
        return;
    }
    if (frameBegun_) ImGui::EndFrame();  // the last one was never presented
    // A device reset that lost the GL context made a new one: the panel's GL objects again.
    if (SDL_GLContext gl = SDL_GL_GetCurrentContext(); gl && gl != gl_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplOpenGL3_Init("#version 330");
        gl_ = gl;
    }
    ImGui_ImplOpenGL3_NewFrame();
    releaseHeldKeys();
    ImGui_ImplSDL2_NewFrame();
    // The pointer as its events left it: the desktop's own reading of it can lag behind
    // while a button is held.
    if (mouseKnown_ || SDL_GetMouseState(nullptr, nullptr)) ImGui::GetIO().MousePos = ImVec2(float(mouseX_), float(mouseY_));
    ImGui::NewFrame();
    ++frames_;
    freshCount_ = 0;
    frameBegun_ = true;
    runActions(app);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    panel_.draw(app, 0.0f, float(pictureHeight_), float(width), float(std::max(height, pictureHeight_ + 120)));
}

void StudioView::loaded(DemoApp& app) {
    if (open_) panel_.loaded(app);
}
