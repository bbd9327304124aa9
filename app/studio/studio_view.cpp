/*
 * Joins a timeline panel to the player's window. Events come in through the tap, where input goes
 * to input_ or ImGui and shortcuts are gathered as bits in actions_. Once a frame, frame() opens
 * or closes the panel, begins an ImGui frame, runs the gathered actions and lays the panel out;
 * the device then calls overlay at present time to draw it. frameBegun_ links the two halves, so
 * that an ImGui frame which was begun but not presented is ended before the next begins.
 */
#include "app/studio/studio_view.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

#include "app/demo/demo_app.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/win/win_sdl.h"

StudioView::StudioView() { winSetEventTap(tap, this); }

// The tap and the overlay both hold this object's address, so they are withdrawn before anything
// is torn down.
StudioView::~StudioView() {
    winSetEventTap(nullptr, nullptr);
    if (open_ && app_ && app_->device()) glDeviceSetPresentOverlay(app_->device(), nullptr, nullptr);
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
    // open_ is tested first because ImGui::GetIO needs a context, and there is none until the
    // first successful open.
    const bool typing = open_ && ImGui::GetIO().WantTextInput;
    if (sym == SDLK_TAB && !typing && !(key.keysym.mod & (KMOD_CTRL | KMOD_ALT))) {
        // Holding Tab sends repeats; the toggle takes the first press alone, yet repeats and the
        // release are claimed as well.
        if (key.type == SDL_KEYDOWN && !key.repeat) actions_ |= kToggle;
        return true;
    }
    if (!open_) return false;
    // Handed on before the shortcuts are looked at, so a text field gets its keys, and Ctrl+Z
    // while typing does not undo a timeline edit.
    input_.key(key);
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

bool StudioView::onEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return onKey(e.key);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!open_) return false;
        input_.button(e.button);
        return true;
    case SDL_MOUSEWHEEL:
    case SDL_TEXTINPUT:
        if (!open_) return false;
        ImGui_ImplSDL2_ProcessEvent(&e);
        return true;
    case SDL_MOUSEMOTION:
        // Recorded while the panel is closed too, and left unclaimed so the player still gets it.
        input_.motion(e.motion.x, e.motion.y);
        return false;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) input_.left();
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
    // Only an OpenGL device in a window can draw the panel.
    if (!app.windowed() || !glDeviceSetPresentOverlay(app.device(), nullptr, nullptr) || !start(app)) return;
    SDL_GetWindowSize(window_, &savedWidth_, &savedHeight_);
    const int pictureWidth = int(app.backBufferWidth());
    pictureHeight_ = int(app.backBufferHeight());
    const int width = std::max(pictureWidth, kMinWidth);
    SDL_GetWindowPosition(window_, &savedX_, &savedY_);
    SDL_SetWindowSize(window_, width, pictureHeight_ + kPanelHeight);
    // The grown window stays on its display where it fits.
    SDL_Rect screen{};
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0) {
        // The inner max keeps the upper bound from falling below the lower one when the window is
        // larger than the display, which std::clamp does not allow.
        const int x = std::clamp(savedX_, screen.x, std::max(screen.x, screen.x + screen.w - width));
        const int y = std::clamp(savedY_, screen.y, std::max(screen.y, screen.y + screen.h - pictureHeight_ - kPanelHeight));
        SDL_SetWindowPosition(window_, x, y);
    }
    // Centres the picture: 800 pixels in a 960 wide window start at x = 80.
    const int x = (width - pictureWidth) / 2;
    const RECT box{x, 0, x + pictureWidth, pictureHeight_};
    app.setPictureBox(&box);
    glDeviceSetPresentOverlay(app.device(), overlay, this);
    app_ = &app;
    open_ = true;
    // Loads are not passed to a closed panel, so it catches up here.
    panel_.loaded(app);
}

void StudioView::closePanel(DemoApp& app) {
    // An ImGui frame left open would break the next NewFrame, and no overlay call will end it once
    // the overlay is gone.
    if (frameBegun_) ImGui::EndFrame();
    frameBegun_ = false;
    open_ = false;
    glDeviceSetPresentOverlay(app.device(), nullptr, nullptr);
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
        // Shortcuts gathered before a close must not act on a later open.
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
    // Both backends must start their frame before ImGui::NewFrame, and input_ has its steps around
    // them, so this order is fixed.
    ImGui_ImplOpenGL3_NewFrame();
    input_.beforeFrame();
    ImGui_ImplSDL2_NewFrame();
    input_.afterBackendFrame();
    ImGui::NewFrame();
    input_.afterFrame();
    frameBegun_ = true;
    runActions(app);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // The bottom edge stays at least 120 pixels under the picture: with a 720 pixel picture, a
    // window shrunk to 800 gives 840.
    panel_.draw(app, 0.0f, float(pictureHeight_), float(width), float(std::max(height, pictureHeight_ + 120)));
}

void StudioView::loaded(DemoApp& app) {
    if (open_) panel_.loaded(app);
}
