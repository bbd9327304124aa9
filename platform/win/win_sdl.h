// What the window system shares with the other SDL-based stand-ins (the OpenGL device, the
// dialog host) and with its own tests. Not for the player's logic: it names SDL.
#pragma once
#include <SDL.h>

#include "platform/win/win.h"

// Starts SDL's video system once per process (choosing the offscreen driver where no display
// server is reachable). Returns false, with the reason on standard error, if it cannot start.
bool winEnsureVideo();

// The SDL window behind a window handle; null for a handle that is not a live window.
SDL_Window* winSdlWindow(HWND window);

// The live window an SDL window id belongs to; null if none.
HWND winFromSdlId(Uint32 windowId);

// The first live top-level window (target of events that name no window), or null.
HWND winMainWindow();

// Switches the window to full screen at its display mode (SDL_SetWindowDisplayMode) or back
// to its windowed size and place, with or without a window manager. False if SDL refuses.
bool winSetFullScreen(SDL_Window* window, bool fullScreen);

// Virtual-key code for an SDL key, 0 for keys with none.
UINT winVirtualKey(SDL_Keycode key);

// A part of the program that reads the desktop's events itself (the player's studio panel)
// sees each one before it becomes a message; when it returns true the event is its own and
// no message is made. Null removes it.
using WinEventTap = bool (*)(const SDL_Event& event, void* user);
void winSetEventTap(WinEventTap tap, void* user);
