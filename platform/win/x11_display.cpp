// What SDL leaves to us on an X server: which screen of the display to open, and full screen
// where no window manager answers the full-screen request.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/win_internal.h"

namespace {

// A screen the drawing device can use: its root visual is true or direct colour of 15 bits
// or more (SDL reports such a screen's desktop format; palette screens have none).
bool screenCanDraw(Display* display, int screen) {
    if (DefaultDepth(display, screen) < 15) return false;
    XVisualInfo want{};
    want.visualid = XVisualIDFromVisual(DefaultVisual(display, screen));
    want.screen = screen;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &want, &count);
    const bool ok = info && count > 0 && (info->c_class == TrueColor || info->c_class == DirectColor);
    if (info) XFree(info);
    return ok;
}

// Whether the display name ends in a screen number (".N" after the last ':').
bool namesAScreen(const std::string& name) {
    const auto colon = name.rfind(':');
    return colon != std::string::npos && name.find('.', colon) != std::string::npos;
}

// A window property holding one window id, or None.
Window windowProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        value = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return value;
}

// A running window manager of the freedesktop kind names its check window on the root, and
// the check window names itself.
bool windowManagerRuns(Display* display, Window root) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const Window child = windowProperty(display, root, check);
    return child != None && windowProperty(display, child, check) == child;
}

bool x11Window(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

}  // namespace

namespace win {

void preferDrawableScreen() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* name = std::getenv("DISPLAY");
    if ((driver && *driver && std::strcmp(driver, "x11") != 0) || !name || !*name) return;
    if (namesAScreen(name)) return;  // the user's choice
    Display* display = XOpenDisplay(name);
    if (!display) return;
    if (!screenCanDraw(display, DefaultScreen(display))) {
        for (int s = 0; s < ScreenCount(display); ++s) {
            if (!screenCanDraw(display, s)) continue;
            const std::string narrowed = std::string(name) + "." + std::to_string(s);
            setenv("DISPLAY", narrowed.c_str(), 1);
            // Without RandR SDL lists the default screen alone, so the adapters are the
            // screens a window can open on.
            SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
            break;
        }
    }
    XCloseDisplay(display);
}

void placeFullScreen(SDL_Window* window, bool fullScreen) {
    Display* display = nullptr;
    Window xwindow = None;
    if (!x11Window(window, &display, &xwindow)) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes)) return;
    if (windowManagerRuns(display, attributes.root)) return;  // it has done the placing
    int x = 0, y = 0, w = 0, h = 0;
    if (fullScreen) {
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds);
        SDL_DisplayMode mode{};
        SDL_GetWindowDisplayMode(window, &mode);
        x = bounds.x;
        y = bounds.y;
        w = mode.w > 0 ? mode.w : bounds.w;
        h = mode.h > 0 ? mode.h : bounds.h;
    } else {
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
    }
    if (w <= 0 || h <= 0) return;
    XMoveResizeWindow(display, xwindow, x, y, unsigned(w), unsigned(h));
    if (fullScreen) XRaiseWindow(display, xwindow);
    XSync(display, False);
}

}  // namespace win
