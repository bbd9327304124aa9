// Close requests seen while the message loop cannot run.
#include "platform/win/win_internal.h"

namespace {

constexpr int kPeekCount = 128;

const char* closeKey(const SDL_KeyboardEvent& e) {
    const Uint16 mods = e.keysym.mod;
    // Escape counts only without modifiers, whereas Alt+F4 still counts with further ones held.
    if (e.keysym.sym == SDLK_ESCAPE && !(mods & (KMOD_ALT | KMOD_CTRL | KMOD_SHIFT))) return "Esc";
    if (e.keysym.sym == SDLK_F4 && (mods & KMOD_ALT)) return "Alt+F4";
    return nullptr;
}

}  // namespace

// Events are only peeked at, so the message loop still finds them later and acts on them itself.
// The results are string literals and outlive the call.
const char* winPendingCloseRequest() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    SDL_PumpEvents();  // also turns a pending SIGINT or SIGTERM into SDL_QUIT
    SDL_Event events[kPeekCount];
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return "a quit request";
    // A failed peek gives a negative count, which the loop below treats as no events.
    int n = SDL_PeepEvents(events, kPeekCount, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return "closing the window";
    n = SDL_PeepEvents(events, kPeekCount, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    for (int i = 0; i < n; ++i)
        if (const char* key = closeKey(events[i].key)) return key;
    return nullptr;
}
