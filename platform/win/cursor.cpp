// Cursor shape and visibility, cursor position, stock objects.
#include "platform/win/win_internal.h"

struct HCURSOR__ {
    SDL_SystemCursor shape;
};
struct HBRUSH__ {
    int stock;
};

namespace {
HCURSOR__ g_arrow{SDL_SYSTEM_CURSOR_ARROW};
// Null here means no cursor, which hides it whatever the show count is.
HCURSOR g_current = &g_arrow;
int g_showCount = 0;  // shown while >= 0
POINT g_cursorPos{0, 0};
}  // namespace

namespace win {

void setCursorScreenPos(POINT p) { g_cursorPos = p; }

void applyCursor() {
    // Before video starts, callers only record shape and count; a later call puts them into
    // effect.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    bool visible = g_current && g_showCount >= 0;
    if (visible) {
        static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (arrow) SDL_SetCursor(arrow);
    }
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace win

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    return (!instance && cursorName == IDC_ARROW) ? &g_arrow : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_current;
    // DefWindowProcA comes here for mouse moves, so an unchanged cursor skips the SDL calls.
    if (cursor != g_current) {
        g_current = cursor;
        win::applyCursor();
    }
    return previous;
}

int ShowCursor(BOOL show) {
    // Calls nest: two hides take the count from 0 to -2, and one show then gives -1, still hidden.
    g_showCount += show ? 1 : -1;
    win::applyCursor();
    return g_showCount;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = g_cursorPos;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!win::isLive(window) || !point) return FALSE;
    // With the window at (100, 50), the screen point (130, 70) becomes (30, 20).
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

HGDIOBJ GetStockObject(int object) {
    static HBRUSH__ black{BLACK_BRUSH};
    return object == BLACK_BRUSH ? &black : nullptr;
}
