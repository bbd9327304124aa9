/*
 * Shows a message in a desktop box when a display seems to be there, and otherwise, or when SDL
 * fails to show the box, prints caption and text on standard error.
 */
#include <cstdio>
#include <cstring>

#include "platform/win/win_internal.h"

namespace {

Uint32 iconFlags(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

// A desktop box needs a real display: the offscreen and dummy drivers have none to show it on.
bool canShowBox() {
    // Until video runs there is no driver to ask, so the environment decides; an empty variable
    // counts as unset.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver) return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "Error";
    SDL_Window* parent = winSdlWindow(owner);
    // IDOK means the box was shown; 0 means the text was only printed.
    if (canShowBox() && SDL_ShowSimpleMessageBox(iconFlags(type), c, t, parent) == 0) return IDOK;
    std::fprintf(stderr, "%s: %s\n", c, t);
    return 0;
}
