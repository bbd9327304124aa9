// The window record behind an HWND and the helpers the window system's files share.
#pragma once
#include <string>

#include "platform/win/win_sdl.h"

struct HWND__ {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HCURSOR classCursor = nullptr;
    bool needsPaint = false;
};

namespace win {

// Frame that AdjustWindowRect adds on each side for a style: left, top, right, bottom.
RECT frameOf(DWORD style);

// Live-window registry.
bool isLive(HWND window);
void forgetWindow(HWND window);
// A live window with a pending repaint that passes the filter (null: any), or null.
HWND windowNeedingPaint(HWND filter);

// Message queue entries created from desktop events carry the modifier keys held at the
// time, so that accelerator translation sees the keyboard as it was for that message.
struct QueuedMsg {
    MSG msg;
    Uint16 mods;
};

// Turns one SDL event into queued messages (and sends WM_SETCURSOR for mouse motion).
void translateEvent(const SDL_Event& event);

// Modifier keys recorded with the last key message taken from the queue.
Uint16 lastKeyMods();

// Cursor position in screen coordinates as the last mouse event left it.
void setCursorScreenPos(POINT p);

// Applies the current cursor (shown or hidden) to SDL.
void applyCursor();

// SDL lists every screen of an X display, but opens windows by position, and the screens
// all start at 0, 0: a window always lands on the first. Where DISPLAY names no screen and
// the default one cannot draw (a palette screen) while another can, SDL is pointed at the
// first screen that can, alone. Before SDL starts.
void preferDrawableScreen();

// Without a window manager nobody answers SDL's full-screen request: the window itself is
// moved over its display at the full-screen mode's size, or back to its windowed place.
void placeFullScreen(SDL_Window* window, bool fullScreen);

}  // namespace win
