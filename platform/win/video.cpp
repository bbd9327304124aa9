#include <cstdio>
#include <cstdlib>

#include "platform/win/win_internal.h"

#ifndef __EMSCRIPTEN__
namespace {
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace
#endif

bool winEnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
#ifndef __EMSCRIPTEN__  // the page's canvas is always there
    if (!envSet("SDL_VIDEODRIVER") && !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::fprintf(stderr, "No display server found: drawing with SDL's offscreen video driver.\n");
    }
#endif
    win::preferDrawableScreen();
    // Closing the window is the window procedure's business (WM_CLOSE), not an SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Could not start the video system: %s\n", SDL_GetError());
        return false;
    }
    return true;
}
