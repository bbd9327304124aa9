// The message queue: posted messages, desktop input, the quit request and repaints, taken in
// that order, as the desktop this stands in for orders them.
#include <mutex>

#include "platform/win/win_internal.h"

namespace {

// A fixed ring: queueing never allocates, so the per-frame message poll stays allocation-free.
template <size_t N>
class Ring {
public:
    // Refuses the message once N entries are waiting and leaves those entries as they are.
    bool push(const win::QueuedMsg& m) {
        if (count_ == N) return false;
        items_[(head_ + count_) % N] = m;
        ++count_;
        return true;
    }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == N; }
    // Index of the first entry accepted by pred, or -1.
    template <class Pred>
    int find(Pred pred) const {
        // Scans in arrival order, so the oldest entry the filter accepts is found first. The index
        // counts from the head, as at and removeAt expect.
        for (size_t i = 0; i < count_; ++i)
            if (pred(items_[(head_ + i) % N].msg)) return int(i);
        return -1;
    }
    const win::QueuedMsg& at(int i) const { return items_[(head_ + size_t(i)) % N]; }
    void removeAt(int i) {
        // A filter can pick an entry from the middle, so the later ones move down one place and
        // keep their order. With A, B, C waiting, removeAt(1) copies C over B and leaves A, C.
        for (size_t k = size_t(i); k + 1 < count_; ++k) items_[(head_ + k) % N] = items_[(head_ + k + 1) % N];
        --count_;
    }
    void clear() { count_ = 0; }

private:
    win::QueuedMsg items_[N];
    size_t head_ = 0, count_ = 0;
};

constexpr size_t kQueueSize = 512;
Ring<kQueueSize> g_posted;  // guarded by g_postedLock: other threads may post
Ring<kQueueSize> g_input;   // main thread only
std::mutex g_postedLock;
// Quitting is a flag rather than a queue entry: it needs no room in a ring, and repeated requests
// merge into one WM_QUIT with the latest exit code.
bool g_quitPending = false;
int g_quitCode = 0;
Uint16 g_lastKeyMods = 0;

struct Filter {
    HWND window;
    UINT min, max;
    bool operator()(const MSG& m) const {
        // With a window given, messages posted to a null window do not match.
        if (window && m.hwnd != window) return false;
        // A range of 0, 0 means no range. Otherwise both ends count: 0x0100 to 0x0105 accepts
        // WM_KEYUP (0x0101) but not WM_MOUSEMOVE (0x0200).
        return (min == 0 && max == 0) || (m.message >= min && m.message <= max);
    }
};

WinEventTap g_tap = nullptr;
void* g_tapUser = nullptr;

void pumpDesktopEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    // Room is checked before polling, because a polled event has left SDL's queue. While the ring
    // is full, further events wait there for a later call.
    while (!g_input.full() && SDL_PollEvent(&e))
        if (!g_tap || !g_tap(e, g_tapUser)) win::translateEvent(e);
}

bool takeFrom(Ring<kQueueSize>& ring, const Filter& f, bool remove, MSG* out) {
    int i = ring.find(f);
    if (i < 0) return false;
    *out = ring.at(i).msg;
    if (out->message >= WM_KEYDOWN && out->message <= WM_SYSKEYUP) g_lastKeyMods = ring.at(i).mods;
    // Removal comes last: it shifts the entries, after which index i would name a different
    // message.
    if (remove) ring.removeAt(i);
    return true;
}

bool takePaintOrQuit(const Filter& f, bool remove, MSG* out) {
    // The window filter is not consulted, since WM_QUIT belongs to no window; only the message
    // range can hold it back.
    if (g_quitPending && ((f.min == 0 && f.max == 0) || (WM_QUIT >= f.min && WM_QUIT <= f.max))) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(g_quitCode), 0, SDL_GetTicks(), POINT{0, 0}};
        if (remove) g_quitPending = false;
        return true;
    }
    if (!(f.min == 0 && f.max == 0) && !(WM_PAINT >= f.min && WM_PAINT <= f.max)) return false;
    HWND w = win::windowNeedingPaint(f.window);
    if (!w) return false;
    *out = MSG{w, WM_PAINT, 0, 0, SDL_GetTicks(), POINT{0, 0}};
    // The repaint is a flag too, so several requests give one WM_PAINT. If it stayed set after
    // removal, the next call would deliver the same repaint again.
    if (remove) w->needsPaint = false;
    return true;
}

bool retrieve(MSG* msg, const Filter& f, bool remove) {
    {
        // The lock must be released before the desktop is pumped: translating an event can call
        // the window procedure, and a PostMessageA from there takes this same non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_postedLock);
        if (takeFrom(g_posted, f, remove, msg)) return true;
    }
    pumpDesktopEvents();
    if (takeFrom(g_input, f, remove, msg)) return true;
    return takePaintOrQuit(f, remove, msg);
}

}  // namespace

void winQueueInput(const win::QueuedMsg& m) { g_input.push(m); }

namespace win {
Uint16 lastKeyMods() { return g_lastKeyMods; }
}  // namespace win

void winSetEventTap(WinEventTap tap, void* user) {
    g_tap = tap;
    g_tapUser = user;
}

short GetKeyState(int virtualKey) {
    const Uint16 held = virtualKey == int(VK_SHIFT)     ? KMOD_SHIFT
                        : virtualKey == int(VK_CONTROL) ? KMOD_CTRL
                        : virtualKey == int(VK_MENU)    ? KMOD_ALT
                                                        : 0;
    return (g_lastKeyMods & held) ? short(0x8000) : short(0);
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG scratch{};
    // A caller may pass null just to learn whether a message is waiting.
    if (!msg) msg = &scratch;
    return retrieve(msg, Filter{window, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    Filter f{window, filterMin, filterMax};
    while (!retrieve(msg, f, true)) {
        // The timeout lets messages posted by other threads through while no event comes.
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WaitEventTimeout(nullptr, 50);
        else SDL_Delay(10);
    }
    // FALSE is what ends the usual message loop, so the caller still finds the exit code in
    // wParam.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Key messages carry their virtual key already; no character messages are made.
BOOL TranslateMessage(const MSG* msg) {
    return msg && msg->message >= WM_KEYDOWN && msg->message <= WM_SYSKEYUP ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A queued message can outlive its window, so the handle is checked before proc is read from
    // the record.
    if (!win::isLive(window) || !window->proc) return 0;
    return window->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{window, message, wParam, lParam, 0, POINT{0, 0}};
    std::lock_guard<std::mutex> lock(g_postedLock);
    // A null window is accepted here, but dispatching such a message reaches no procedure and
    // gives 0.
    if (window && !win::isLive(window)) return FALSE;
    return g_posted.push(win::QueuedMsg{m, 0}) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    g_quitPending = true;
    g_quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_SYSKEYDOWN:
            // Closing goes through the window procedure at each stage, WM_SYSCOMMAND, then
            // WM_CLOSE, then DestroyWindow, so a program can step in at any of them.
            if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command: 0xF063 still counts as SC_CLOSE
            // (0xF060).
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT && win::isLive(window)) {
                SetCursor(window->classCursor);
                return TRUE;
            }
            return FALSE;
        case WM_NCHITTEST: return HTCLIENT;
        case WM_PAINT:
            if (win::isLive(window)) window->needsPaint = false;
            return 0;
        default: return 0;
    }
}
