// Window classes, windows and their geometry.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/win_internal.h"

namespace {

struct ClassRecord {
    std::string name;
    WNDCLASSA cls;
};

// The list is built on first use, so it exists even if another file's static initialiser asks for
// it.
std::vector<ClassRecord>& classes() {
    static std::vector<ClassRecord> list;
    return list;
}

// Windows stand in creation order, which decides the main window (the front one) and which of
// several pending repaints goes first.
std::vector<HWND>& liveWindows() {
    static std::vector<HWND> list;
    return list;
}

// The result points into the vector, so it holds only until the next class is registered, which
// may move the records.
const ClassRecord* findClass(LPCSTR name) {
    if (!name) return nullptr;
    for (const auto& c : classes())
        if (c.name == name) return &c;
    return nullptr;
}

Uint32 sdlFlagsFor(DWORD style) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared. A plain bit
    // test would take a window with just a thin border for one with a caption.
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

void applyStyle(HWND w, DWORD style) {
    SDL_SetWindowBordered(w->sdl, (style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    // SDL is asked for the present state, so a style change that leaves visibility alone neither
    // shows nor hides the window again.
    bool shown = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0;
    if ((style & WS_VISIBLE) && !shown) SDL_ShowWindow(w->sdl);
    if (!(style & WS_VISIBLE) && shown) SDL_HideWindow(w->sdl);
    w->style = style;
}

// Asks the window procedure for its minimum tracking size and passes it on to SDL.
void applyMinMaxInfo(HWND w) {
    // Starts at zero, so a procedure that ignores the message gives sizes of zero or less below,
    // and no minimum is set.
    MINMAXINFO info{};
    SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT f = win::frameOf(w->style);
    // The procedure answers with the frame included, while SDL wants the client size. For
    // WS_OVERLAPPEDWINDOW, a minimum of 200 by 150 becomes 192 by 123.
    int minW = info.ptMinTrackSize.x - f.left - f.right;
    int minH = info.ptMinTrackSize.y - f.top - f.bottom;
    if (minW > 0 && minH > 0) SDL_SetWindowMinimumSize(w->sdl, minW, minH);
}

}  // namespace

namespace win {

// WS_OVERLAPPEDWINDOW gives 4, 23, 4, 4, so a 640 by 480 client area makes a 648 by 507 window.
// WS_CAPTION alone gives 1, 20, 1, 1, because it contains WS_BORDER; a bare WS_POPUP gives zeros.
RECT frameOf(DWORD style) {
    LONG side = (style & WS_THICKFRAME) ? kFrameThick : (style & WS_BORDER) ? kFrameThin : 0;
    LONG caption = ((style & WS_CAPTION) == WS_CAPTION) ? kFrameCaption : 0;
    return RECT{side, side + caption, side, side};
}

bool isLive(HWND window) {
    auto& l = liveWindows();
    // Compares pointer values without reading the record, so it can be asked about a handle whose
    // record is already deleted.
    return window && std::find(l.begin(), l.end(), window) != l.end();
}

void forgetWindow(HWND window) {
    auto& l = liveWindows();
    l.erase(std::remove(l.begin(), l.end(), window), l.end());
}

HWND windowNeedingPaint(HWND filter) {
    for (HWND w : liveWindows())
        if (w->needsPaint && (!filter || filter == w)) return w;
    return nullptr;
}

}  // namespace win

SDL_Window* winSdlWindow(HWND window) { return win::isLive(window) ? window->sdl : nullptr; }

HWND winFromSdlId(Uint32 windowId) {
    for (HWND w : liveWindows())
        if (SDL_GetWindowID(w->sdl) == windowId) return w;
    return nullptr;
}

HWND winMainWindow() { return liveWindows().empty() ? nullptr : liveWindows().front(); }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    // A name can be registered once; a second attempt fails and leaves the first class in place.
    if (findClass(windowClass->lpszClassName)) return 0;
    classes().push_back({windowClass->lpszClassName, *windowClass});
    classes().back().cls.lpszClassName = classes().back().name.c_str();
    // The atom is the class's position counted from 1, which keeps 0 free to mean failure.
    return static_cast<ATOM>(classes().size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
    const ClassRecord* cls = findClass(className);
    // The class is looked up first, so an unknown name fails without starting the video system.
    if (!cls || !winEnsureVideo()) return nullptr;
    RECT f = win::frameOf(style);
    // A default size is taken as the client size itself. A given size loses its frame, 648
    // becoming 640 for WS_OVERLAPPEDWINDOW, and is held to at least 1.
    int cw = width == CW_USEDEFAULT ? 640 : std::max(1, int(width - f.left - f.right));
    int ch = height == CW_USEDEFAULT ? 480 : std::max(1, int(height - f.top - f.bottom));
    int cx = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : x + f.left;
    // It is x that decides here: when x is CW_USEDEFAULT, y is ignored, as in Win32.
    int cy = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : y + f.top;
    SDL_Window* sdl = SDL_CreateWindow(windowName ? windowName : "", cx, cy, cw, ch, sdlFlagsFor(style));
    if (!sdl) {
        std::fprintf(stderr, "Could not open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    HWND w = new HWND__;
    w->sdl = sdl;
    w->proc = cls->cls.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->classCursor = cls->cls.hCursor;
    // A window created visible starts with a repaint pending, so its first WM_PAINT comes through
    // the queue.
    w->needsPaint = (style & WS_VISIBLE) != 0;
    // The window must be listed before its procedure is asked for the minimum size, since
    // SendMessageA ignores handles that are not live.
    liveWindows().push_back(w);
    applyMinMaxInfo(w);
    return win::isLive(w) ? w : nullptr;
}

BOOL DestroyWindow(HWND window) {
    if (!win::isLive(window)) return FALSE;
    // Sent while the window is still listed and its SDL window still exists, so the handler can
    // use both.
    SendMessageA(window, WM_DESTROY, 0, 0);
    if (!win::isLive(window)) return TRUE;  // destroyed while handling WM_DESTROY
    // Taken off the list before the record is deleted, so that no lookup through the list can
    // reach freed memory.
    win::forgetWindow(window);
    SDL_DestroyWindow(window->sdl);
    delete window;
    return TRUE;
}

BOOL IsWindow(HWND window) { return win::isLive(window) ? TRUE : FALSE; }

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    RECT f = win::frameOf(style);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

LONG GetWindowLongA(HWND window, int index) {
    if (!win::isLive(window)) return 0;
    if (index == GWL_EXSTYLE) return static_cast<LONG>(window->exStyle);
    if (index != GWL_STYLE) return 0;
    // The visible bit comes from SDL rather than from the stored style, so it reflects the
    // window's present state.
    DWORD style = window->style & ~WS_VISIBLE;
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) style |= WS_VISIBLE;
    return static_cast<LONG>(style);
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    if (!win::isLive(window)) return 0;
    // Read before the change, because the caller is owed the old value.
    LONG previous = GetWindowLongA(window, index);
    if (index == GWL_STYLE) applyStyle(window, static_cast<DWORD>(value));
    if (index == GWL_EXSTYLE) window->exStyle = static_cast<DWORD>(value);
    return previous;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!win::isLive(window) || !rect) return FALSE;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!win::isLive(window) || !rect) return FALSE;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    RECT f = win::frameOf(window->style);
    *rect = RECT{x - f.left, y - f.top, x + w + f.right, y + h + f.bottom};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!win::isLive(window)) return FALSE;
    RECT f = win::frameOf(window->style);
    // Size and position arrive with the frame included, as GetWindowRect reports them, so its
    // values can be passed back unchanged. The stacking argument is not used.
    if (!(flags & SWP_NOSIZE))
        SDL_SetWindowSize(window->sdl, std::max(1, int(cx - f.left - f.right)), std::max(1, int(cy - f.top - f.bottom)));
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(window->sdl, x + f.left, y + f.top);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    if (!win::isLive(window)) return FALSE;
    // The result tells whether the window was visible before the call, not whether the command
    // worked.
    BOOL wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    switch (command) {
        // Returns at once, since the code after the switch would show the window again.
        case SW_HIDE: SDL_HideWindow(window->sdl); window->style &= ~WS_VISIBLE; return wasVisible;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED: SDL_MinimizeWindow(window->sdl); break;
        case SW_SHOWMAXIMIZED: SDL_MaximizeWindow(window->sdl); break;
        case SW_RESTORE: SDL_RestoreWindow(window->sdl); break;
        default: break;
    }
    SDL_ShowWindow(window->sdl);
    window->style |= WS_VISIBLE;
    // Only a change from hidden to shown asks for a repaint.
    if (!wasVisible) window->needsPaint = true;
    return wasVisible;
}

HINSTANCE GetModuleHandleA(LPCSTR) {
    // The variable's address serves as a handle that is not null and stays the same for the whole
    // run; the module name is ignored.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

bool winSetFullScreen(SDL_Window* window, bool fullScreen) {
    if (!window) return false;
    if (SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) != 0) return false;
    // Runs once SDL has accepted the switch, because on the way back the placing reads the
    // windowed position and size from SDL.
    win::placeFullScreen(window, fullScreen);
    return true;
}
