/*
 * Translates SDL key codes into Windows virtual key codes, first by ranges where both sides run in
 * step, then one by one. Keys without an entry give 0, which is no virtual key.
 */
#include "platform/win/win_internal.h"

UINT winVirtualKey(SDL_Keycode key) {
    // SDL's letter codes are lower-case ASCII, Windows' are upper-case: 'c' is 2 past 'a' and
    // gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return UINT('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return UINT('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + UINT(key - SDLK_F1);
    // Keypad 3 gives 0x61 + 2 = 0x63. Keypad 0 is handled below, since SDL places it after 9, not
    // before 1.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + UINT(key - SDLK_KP_1);  // VK_NUMPAD1..
    switch (key) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        // Left and right modifiers share one code, so callers cannot tell the sides apart.
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_KP_0: return 0x60;  // VK_NUMPAD0
        case SDLK_EQUALS: return VK_OEM_PLUS;
        case SDLK_MINUS: return VK_OEM_MINUS;
        case SDLK_COMMA: return VK_OEM_COMMA;
        case SDLK_PERIOD: return VK_OEM_PERIOD;
        case SDLK_LEFTBRACKET: return VK_OEM_4;
        case SDLK_RIGHTBRACKET: return VK_OEM_6;
        default: return 0;
    }
}
