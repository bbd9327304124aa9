// Accelerator tables: key combinations turned into WM_COMMAND before the message is dispatched.
#include <algorithm>
#include <vector>

#include "platform/win/win_internal.h"

struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace {

// A modifier an entry leaves out must be up: Shift+Escape matches nothing here, and plain Return
// does not toggle fullscreen because its entry asks for Alt.
constexpr ACCEL kProgramTable[] = {
    {FVIRTKEY | FNOINVERT, WORD(VK_ESCAPE), kCommandClose},
    {FVIRTKEY | FNOINVERT | FALT, WORD(VK_F4), kCommandClose},
    {FVIRTKEY | FNOINVERT | FALT, WORD(VK_RETURN), kCommandToggleFullscreen},
};

bool matches(const ACCEL& a, const MSG& msg, Uint16 mods) {
    if (!(a.fVirt & FVIRTKEY)) return false;  // character entries are never made here
    if (msg.wParam != a.key) return false;
    // Alt is read from the message itself, while Ctrl and Shift, which lParam does not carry, come
    // from the state queued with the key.
    bool alt = (msg.lParam & KF_ALTDOWN_BIT) != 0;
    bool ctrl = (mods & KMOD_CTRL) != 0;
    bool shift = (mods & KMOD_SHIFT) != 0;
    return alt == ((a.fVirt & FALT) != 0) && ctrl == ((a.fVirt & FCONTROL) != 0) &&
           shift == ((a.fVirt & FSHIFT) != 0);
}

}  // namespace

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR tableName) {
    if (tableName != MAKEINTRESOURCEA(kAcceleratorTableId)) return nullptr;
    static HACCEL__ programTable{std::vector<ACCEL>(std::begin(kProgramTable), std::end(kProgramTable))};
    // One static table serves each call, so the handle stays valid until the process ends and must
    // not be deleted.
    return &programTable;
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return nullptr;
    return new HACCEL__{std::vector<ACCEL>(entries, entries + count)};
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
    if (!table || !msg || !win::isLive(window)) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    // These belong to the key message last taken or peeked, so a message has to be translated
    // before the next one is fetched.
    Uint16 mods = win::lastKeyMods();
    for (const ACCEL& a : table->entries) {
        if (!matches(a, *msg, mods)) continue;
        // High word 1: the command came from an accelerator.
        SendMessageA(window, WM_COMMAND, WPARAM(a.cmd) | (WPARAM(1) << 16), 0);
        // The first matching entry wins, and 1 is returned whatever the window procedure answered.
        return 1;
    }
    return 0;
}
