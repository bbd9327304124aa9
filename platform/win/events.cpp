// Desktop events turned into window messages.
#include "platform/win/win_internal.h"

void winQueueInput(const win::QueuedMsg& m);  // messages.cpp

namespace {

// Modifiers travel beside the MSG, which has no field for them; messages other than keys leave
// them at 0.
void queue(HWND w, UINT message, WPARAM wParam, LPARAM lParam, Uint16 mods = 0) {
    if (!w) return;
    MSG m{w, message, wParam, lParam, SDL_GetTicks(), POINT{0, 0}};
    winQueueInput(win::QueuedMsg{m, mods});
}

// Key and motion events whose window is unknown go to the main window instead of being lost.
HWND target(Uint32 windowId) {
    HWND w = windowId ? winFromSdlId(windowId) : nullptr;
    return w ? w : winMainWindow();
}

LPARAM sizeParam(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return MAKELPARAM(r.right, r.bottom);
}

void windowEvent(const SDL_WindowEvent& e) {
    HWND w = winFromSdlId(e.windowID);
    // No fallback to the main window here: a late close event of a window already gone would
    // otherwise close the main one.
    if (!w) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: queue(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_MINIMIZED: queue(w, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_MAXIMIZED: queue(w, WM_SIZE, SIZE_MAXIMIZED, sizeParam(w)); break;
        case SDL_WINDOWEVENT_RESTORED: queue(w, WM_SIZE, SIZE_RESTORED, sizeParam(w)); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            Uint32 f = SDL_GetWindowFlags(w->sdl);
            // A size change while minimized is skipped, since reporting it would tell the window
            // it had been restored.
            if (f & SDL_WINDOW_MINIMIZED) break;
            queue(w, WM_SIZE, (f & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                  MAKELPARAM(e.data1, e.data2));
            break;
        }
        case SDL_WINDOWEVENT_SHOWN:
        // A flag rather than a queued message, so several exposures collapse into one WM_PAINT,
        // made once nothing else is waiting.
        case SDL_WINDOWEVENT_EXPOSED: w->needsPaint = true; break;
        default: break;
    }
}

bool isSysKey(const SDL_KeyboardEvent& e, UINT vk) {
    Uint16 mods = e.keysym.mod;
    if (mods & KMOD_ALT) return true;
    if (vk == VK_MENU) return true;
    // F10 is a system key without Alt too, unless Ctrl is held; with Alt down the first test has
    // already decided.
    return vk == VK_F10 && !(mods & KMOD_CTRL);
}

void keyEvent(const SDL_KeyboardEvent& e) {
    UINT vk = winVirtualKey(e.keysym.sym);
    if (!vk) return;
    bool down = e.type == SDL_KEYDOWN;
    bool sys = isSysKey(e, vk);
    // The low word is a repeat count of 1 and bits 16 to 23 hold SDL's scancode: 4, the A key,
    // gives 0x00040001.
    LPARAM lp = 1 | (LPARAM(e.keysym.scancode & 0xFF) << 16);
    if ((e.keysym.mod & KMOD_ALT) || (down && vk == VK_MENU)) lp |= KF_ALTDOWN_BIT;
    // A release always reports the key as previously down and sets bit 31; a press reports it only
    // when it is an autorepeat.
    if (!down) lp |= KF_REPEAT_BIT | (LPARAM(1) << 31);
    else if (e.repeat) lp |= KF_REPEAT_BIT;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    queue(target(e.windowID), msg, vk, lp, e.keysym.mod);
}

void motionEvent(const SDL_MouseMotionEvent& e) {
    HWND w = target(e.windowID);
    if (!w) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w->sdl, &wx, &wy);
    // Stored before WM_SETCURSOR is sent, so a handler that calls GetCursorPos sees the new
    // position. Event coordinates are relative to the window, hence the added origin.
    win::setCursorScreenPos(POINT{wx + e.x, wy + e.y});
    // As on the desktop this stands in for, the cursor shape is settled before the move is queued.
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(int(HTCLIENT), int(WM_MOUSEMOVE)));
    WPARAM buttons = 0;
    if (e.state & SDL_BUTTON_LMASK) buttons |= 0x0001;
    if (e.state & SDL_BUTTON_RMASK) buttons |= 0x0002;
    if (e.state & SDL_BUTTON_MMASK) buttons |= 0x0010;
    queue(w, WM_MOUSEMOVE, buttons, MAKELPARAM(e.x, e.y));
}

}  // namespace

namespace win {

void translateEvent(const SDL_Event& event) {
    switch (event.type) {
        // A quit request arrives as WM_CLOSE, not WM_QUIT, so the window procedure can still
        // decline it or tidy up first.
        case SDL_QUIT: queue(winMainWindow(), WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT: windowEvent(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: keyEvent(event.key); break;
        case SDL_MOUSEMOTION: motionEvent(event.motion); break;
        default: break;
    }
}

}  // namespace win
