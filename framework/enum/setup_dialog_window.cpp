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
#include "framework/enum/setup_picture.h"
#include "platform/win/win_sdl.h"

namespace {

// Dialog units of the 8-point dialog font, in pixels: the 267 x 185 unit picture area is
// the 400 x 300 pixel picture.
constexpr float kUnitX = 400.0f / 267.0f;
constexpr float kUnitY = 300.0f / 185.0f;
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = static_cast<int>(254 * kUnitY + 0.5f);

ImVec2 at(float x, float y) { return ImVec2(x * kUnitX, y * kUnitY); }

void groupBox(const char* text, float x, float y, float w, float h) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p0 = at(x, y + 4), p1 = at(x + w, y + h);
    draw->AddRect(p0, p1, ImGui::GetColorU32(ImGuiCol_Border));
    const ImVec2 t = at(x + 4, y);
    const ImVec2 size = ImGui::CalcTextSize(text);
    draw->AddRectFilled(t, ImVec2(t.x + size.x + 4, t.y + size.y),
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->AddText(ImVec2(t.x + 2, t.y), ImGui::GetColorU32(ImGuiCol_Text), text);
}

void comboBox(SetupDialog& dialog, int id, const ComboBoxModel& list, float x, float y,
              float w) {
    ImGui::SetCursorPos(at(x, y));
    ImGui::SetNextItemWidth(w * kUnitX);
    ImGui::PushID(id);
    ImGui::BeginDisabled(!list.enabled);
    const char* shown = list.selection >= 0 && static_cast<size_t>(list.selection) < list.items.size()
                            ? list.items[list.selection].c_str()
                            : "";
    if (ImGui::BeginCombo("", shown)) {
        for (size_t i = 0; i < list.items.size(); ++i) {
            if (ImGui::Selectable(list.items[i].c_str(), static_cast<int>(i) == list.selection))
                dialog.chooseListItem(id, static_cast<int>(i));
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

void radioButton(SetupDialog& dialog, int id, const RadioButtonModel& button, float x, float y) {
    ImGui::SetCursorPos(at(x, y));
    ImGui::BeginDisabled(!button.enabled);
    if (ImGui::RadioButton(button.text, button.checked)) dialog.clickRadio(id);
    ImGui::EndDisabled();
}

void drawDialog(SetupDialog& dialog, ImTextureID picture) {
    const SetupDialogModel& m = dialog.model();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth, kWindowHeight));
    ImGui::Begin(kSetupDialogCaption, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorPos(ImVec2(0, 0));
    ImGui::Image(picture, ImVec2(kSetupPictureWidth, kSetupPictureHeight));

    groupBox(SetupDialogModel::adapterGroup, 4, 187, 124, 28);
    comboBox(dialog, kIdAdapterList, m.adapterList, 8, 199, 115);
    groupBox(SetupDialogModel::deviceGroup, 5, 219, 122, 29);
    comboBox(dialog, kIdDeviceList, m.deviceList, 10, 231, 112);
    groupBox(SetupDialogModel::modeGroup, 133, 187, 132, 40);
    comboBox(dialog, kIdModeList, m.modeList, 138, 198, 125);
    radioButton(dialog, kIdWindowed, m.windowedButton, 154, 214);
    radioButton(dialog, kIdFullScreen, m.fullScreenButton, 205, 215);

    ImGui::SetCursorPos(at(153, 232));
    if (ImGui::Button(SetupDialogModel::runDemoText, at(49, 14))) dialog.command(kIdRunDemo, 0);
    ImGui::SetCursorPos(at(207, 232));
    if (ImGui::Button(SetupDialogModel::runAwayText, at(50, 14))) dialog.command(kIdRunAway, 0);
    ImGui::End();
}

// Keys and window events the dialog itself answers, before ImGui sees them.
void dialogKeys(SetupDialog& dialog, const SDL_Event& e, Uint32 windowId) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.windowID == windowId &&
         e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        dialog.command(kIdRunAway, 0);
    } else if (e.type == SDL_KEYDOWN && (e.key.windowID == windowId || e.key.windowID == 0)) {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) dialog.command(kIdRunDemo, 0);
        if (key == SDLK_ESCAPE) dialog.command(kIdRunAway, 0);
    }
}

GLuint uploadPicture() {
    std::vector<std::uint8_t> rgb(kSetupPictureBytes);
    makeSetupPicture(rgb.data());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kSetupPictureWidth, kSetupPictureHeight, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, rgb.data());
    return texture;
}

int loop(SDL_Window* window, SetupDialog& dialog) {
    const GLuint picture = uploadPicture();
    const Uint32 windowId = SDL_GetWindowID(window);
    while (dialog.endResult() == 0) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50)) {
            do {
                dialogKeys(dialog, e, windowId);
                ImGui_ImplSDL2_ProcessEvent(&e);
            } while (dialog.endResult() == 0 && SDL_PollEvent(&e));
        }
        if (dialog.endResult() != 0) break;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        drawDialog(dialog, reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture)));
        ImGui::Render();
        glViewport(0, 0, kWindowWidth, kWindowHeight);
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
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !std::getenv("DEMO_SETUP_DIALOG_OFFSCREEN")) {
        std::fprintf(stderr, "The set-up dialog needs a display; there is none.\n");
        return 2;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow(kSetupDialogCaption, SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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
    ImGui::StyleColorsLight();
    // Tight spacing, so the controls fit the dialog's own boxes.
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.FramePadding = ImVec2(3, 1);
    style.ItemInnerSpacing = ImVec2(3, 3);
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330");

    const int result = loop(window, dialog);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    // What the dialog window left in the queue is not the player's business.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return result;
}
