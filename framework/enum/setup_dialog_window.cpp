/*
 * Shows the set-up dialog in its own SDL window with an OpenGL context and blocks until the dialog
 * has a result. runSetupDialogWindow() fills the dialog, opens the window, sets up ImGui and takes
 * it all down again around loop(). In the loop an event goes first to dialogKeys(), which may end
 * the dialog, and then to ImGui, whose next frame turns mouse input into commands. The failures
 * checked before the loop return 2, the same result as "run away".
 */
#include "framework/enum/setup_dialog_window.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/enum/setup_dialog.h"
#include "framework/enum/setup_dialog_draw.h"
#include "framework/enum/setup_picture.h"
#include "platform/win/win_sdl.h"

namespace {

// Keys and window events the dialog itself answers, before ImGui sees them.
void dialogKeys(SetupDialog& dialog, SetupDialogView& view, const SDL_Event& e, Uint32 windowId) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.windowID == windowId &&
         e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // This goes straight to the dialog, so unlike Esc it ends the dialog even while a list is
        // open.
        dialog.command(kIdRunAway, 0);
    } else if (e.type == SDL_KEYDOWN && (e.key.windowID == windowId || e.key.windowID == 0)) {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) view.enter();
        if (key == SDLK_ESCAPE) view.escape();
    }
}

// Needs the window's GL context to be current. The caller owns the returned texture and deletes
// it.
GLuint uploadPicture() {
    std::vector<std::uint8_t> rgb(kSetupPictureBytes);
    makeSetupPicture(rgb.data());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
    // be incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The rows are packed without padding, which alignment 1 states for whatever width the picture
    // has.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kSetupPictureWidth, kSetupPictureHeight, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, rgb.data());
    return texture;
}

int loop(SDL_Window* window, SetupDialog& dialog) {
    SetupDialogView view(dialog);
    const GLuint picture = uploadPicture();
    const Uint32 windowId = SDL_GetWindowID(window);
    while (dialog.endResult() == 0) {
        SDL_Event e;
        // Sleeps until an event comes or 50 ms pass, so an idle dialog still redraws about 20
        // times a second. The inner loop then empties the queue, so that one frame answers all
        // waiting events.
        if (SDL_WaitEventTimeout(&e, 50)) {
            do {
                dialogKeys(dialog, view, e, windowId);
                ImGui_ImplSDL2_ProcessEvent(&e);
            } while (dialog.endResult() == 0 && SDL_PollEvent(&e));
        }
        // Once a key or a close has ended the dialog, no further frame is drawn.
        if (dialog.endResult() != 0) break;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        view.draw(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture)));
        ImGui::Render();
        glViewport(0, 0, kSetupDialogWidth, kSetupDialogHeight);
        glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
    }
    glDeleteTextures(1, &picture);
    return dialog.endResult();
}

}  // namespace

int runSetupDialogWindow(DeviceEnumerator& records) {
    SetupDialog dialog;
    dialog.init(&records);
    if (!winEnsureVideo()) return 2;
    // Without a display nobody could answer the dialog: it counts as not confirmed.
    const char* driver = SDL_GetCurrentVideoDriver();
    // These two SDL drivers create windows nobody can see, so the loop would wait for input
    // without end. Setting the environment variable, to whatever value, lets the dialog run there
    // all the same.
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !std::getenv("DEMO_SETUP_DIALOG_OFFSCREEN")) {
        std::fprintf(stderr, "The set-up dialog needs a display; there is none.\n");
        return 2;
    }

    // SDL reads these attributes when it creates the window and context, so they must be set
    // first. Version 3.3 core matches the "#version 330" given to ImGui's renderer below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow(kSetupDialogCaption, SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, kSetupDialogWidth, kSetupDialogHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    // A failed window leaves the context null too, so the one test below covers both failures.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "The set-up dialog cannot be shown: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return 2;
    }
    SDL_GL_MakeCurrent(window, context);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    SetupDialogView::applyStyle();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330");

    const int result = loop(window, dialog);

    // The order is the reverse of the set-up: the backends keep their data in the ImGui context,
    // and the renderer needs the GL context to free its objects.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    // What the dialog window left in the queue is not the player's business.
    SDL_PumpEvents();
    // Flushing removes only events already in the queue, hence the pump before it. The range
    // covers all event types, a pending quit included.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return result;
}
