/*
 * Pushes SDL events and checks the Win32 style messages that come out of the queue: their type,
 * parameters and order. Further tests cover posting, sending, quitting and repainting, and the
 * translation of key presses into commands. The event builders must be given the SDL id of the
 * fixture's window. Messages taken from the queue and messages received by the window are checked
 * separately, since some reach the window without being queued.
 */
#include <string>

#include "tests/win/win_fixture.h"

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 mods, Uint32 windowId, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    // The scancode is looked up from the key under the current layout, so both fields describe the
    // same key.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mods;
    return e;
}

SDL_Event windowEvent(Uint8 kind, Uint32 windowId, int d1 = 0, int d2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.windowID = windowId;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
}

struct MappingCase {
    const char* name;
    // A function and not a finished event, because the window id is known only once the fixture
    // has made its window.
    SDL_Event (*make)(Uint32 id);
    UINT message;
    WPARAM wParam;
    // Must cover the bits set in lParam, or the comparison cannot succeed. A mask of 0 leaves
    // lParam unchecked.
    LPARAM lParamMask;  // bits of lParam the case checks
    LPARAM lParam;
};

// The restore event carries no size, so the expected 320 by 240 has to come from the window
// itself. In the key rows bit 31 marks a release. escapePress expects a repeat count of 1 in the
// low 16 bits, with the Alt and repeat bits clear. F10 counts as a system key even without Alt, as
// on Windows.
const MappingCase kMappings[] = {
    {"close", [](Uint32 id) { return windowEvent(SDL_WINDOWEVENT_CLOSE, id); }, WM_CLOSE, 0, 0, 0},
    {"minimise", [](Uint32 id) { return windowEvent(SDL_WINDOWEVENT_MINIMIZED, id); }, WM_SIZE, SIZE_MINIMIZED, 0, 0},
    {"restore", [](Uint32 id) { return windowEvent(SDL_WINDOWEVENT_RESTORED, id); }, WM_SIZE, SIZE_RESTORED,
     ~LPARAM(0), MAKELPARAM(320, 240)},
    {"resize", [](Uint32 id) { return windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, id, 800, 600); }, WM_SIZE,
     SIZE_RESTORED, ~LPARAM(0), MAKELPARAM(800, 600)},
    {"expose", [](Uint32 id) { return windowEvent(SDL_WINDOWEVENT_EXPOSED, id); }, WM_PAINT, 0, 0, 0},
    {"spaceRelease", [](Uint32 id) { return keyEvent(SDL_KEYUP, SDLK_SPACE, 0, id); }, WM_KEYUP, VK_SPACE,
     KF_ALTDOWN_BIT | (LPARAM(1) << 31), LPARAM(1) << 31},
    {"escapePress", [](Uint32 id) { return keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 0, id); }, WM_KEYDOWN, VK_ESCAPE,
     KF_ALTDOWN_BIT | KF_REPEAT_BIT | 0xFFFF, 1},
    {"heldKeyRepeats", [](Uint32 id) { return keyEvent(SDL_KEYDOWN, SDLK_a, 0, id, true); }, WM_KEYDOWN, 'A',
     KF_REPEAT_BIT, KF_REPEAT_BIT},
    {"altF4Press", [](Uint32 id) { return keyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT, id); }, WM_SYSKEYDOWN, VK_F4,
     KF_ALTDOWN_BIT, KF_ALTDOWN_BIT},
    {"f10IsASystemKey", [](Uint32 id) { return keyEvent(SDL_KEYDOWN, SDLK_F10, 0, id); }, WM_SYSKEYDOWN, VK_F10, 0,
     0},
    {"altReleasedKey", [](Uint32 id) { return keyEvent(SDL_KEYUP, SDLK_RETURN, KMOD_RALT, id); }, WM_SYSKEYUP,
     VK_RETURN, KF_ALTDOWN_BIT, KF_ALTDOWN_BIT},
    {"digitKey", [](Uint32 id) { return keyEvent(SDL_KEYUP, SDLK_7, 0, id); }, WM_KEYUP, '7', 0, 0},
};

class EventMapping : public WindowFixture, public testing::WithParamInterface<MappingCase> {};

}  // namespace

TEST_P(EventMapping, DesktopEventBecomesTheMessage) {
    const MappingCase& c = GetParam();
    SDL_Event e = c.make(sdlId());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<MSG> got = pumpAll();
    // One event must give exactly one queued message; an extra one would also fail the case.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, window);
    EXPECT_EQ(got[0].message, c.message);
    EXPECT_EQ(got[0].wParam, c.wParam);
    EXPECT_EQ(got[0].lParam & c.lParamMask, c.lParam);
}

INSTANTIATE_TEST_SUITE_P(Events, EventMapping, testing::ValuesIn(kMappings),
                         [](const auto& info) { return std::string(info.param.name); });

using MessageQueue = WindowFixture;

TEST_F(MessageQueue, MouseMotionSetsTheCursorFirstThenQueuesTheMoveInClientCoordinates) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = sdlId();
    e.motion.x = 37;
    e.motion.y = 81;
    e.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&e);
    std::vector<MSG> got = pumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(37, 81));
    // 1 is the flag for the left button, taken from the motion event's button state.
    EXPECT_EQ(got[0].wParam, WPARAM(1));
    // WM_SETCURSOR reaches the window but is not among the messages in got, which holds just the
    // move.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_SETCURSOR);
    EXPECT_EQ(LOWORD(received[0].lParam), HTCLIENT);
    EXPECT_EQ(received[1].message, WM_MOUSEMOVE);

    // GetCursorPos answers in screen coordinates, so converting back must give the position from
    // the event.
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    ASSERT_TRUE(ScreenToClient(window, &p));
    EXPECT_EQ(p.x, 37);
    EXPECT_EQ(p.y, 81);
}

// The requests are made in the order key, quit, post and must come out as post, key, quit.
TEST_F(MessageQueue, PostedComeBeforeInputAndQuitComesLast) {
    SDL_Event key = keyEvent(SDL_KEYUP, SDLK_SPACE, 0, sdlId());
    SDL_PushEvent(&key);
    PostQuitMessage(7);
    PostMessageA(window, WM_USER + 1, 11, 12);

    // The peek must show the same message that the first GetMessageA then takes, or a look without
    // removal would change the order.
    MSG peeked{};
    ASSERT_TRUE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, WM_USER + 1);

    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1) << "peeking without removal left it in place";
    EXPECT_EQ(m.wParam, WPARAM(11));
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_KEYUP);
    // GetMessageA returns zero for WM_QUIT but still fills in m, whose wParam is the exit code
    // given to PostQuitMessage.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, WPARAM(7));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit request is taken once";
}

TEST_F(MessageQueue, SendIsSynchronousAndDefaultCloseDestroysTheWindow) {
    // No message loop runs here: closing, destroying and the window's WM_DESTROY all happen before
    // SendMessageA returns.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().message, WM_CLOSE);
    EXPECT_EQ(received.back().message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0)) << "no posting to a destroyed window";
}

TEST_F(MessageQueue, RepaintIsCoalescedAndComesAfterOtherInput) {
    SDL_Event a = windowEvent(SDL_WINDOWEVENT_EXPOSED, sdlId());
    SDL_Event b = keyEvent(SDL_KEYDOWN, SDLK_b, 0, sdlId());
    // Both exposures go in ahead of the key, yet one WM_PAINT comes out, after the key.
    SDL_PushEvent(&a);
    SDL_PushEvent(&a);
    SDL_PushEvent(&b);
    std::vector<MSG> got = pumpAll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[1].message, WM_PAINT);
}

TEST_F(MessageQueue, AFloodOfEventsIsDeliveredWithoutLoss) {
    constexpr int kEvents = 1500;  // more than the queue holds at once
    int pushed = 0;
    for (int i = 0; i < kEvents; ++i) {
        SDL_Event e = keyEvent(i % 2 ? SDL_KEYUP : SDL_KEYDOWN, SDLK_x, 0, sdlId());
        // SDL_PushEvent returns 1 when it has queued the event, so the expected total counts
        // accepted events and not attempts.
        pushed += SDL_PushEvent(&e) == 1;
    }
    EXPECT_EQ(pumpAll().size(), size_t(pushed));
}

struct AcceleratorCase {
    const char* name;
    SDL_Keycode key;
    Uint16 mods;
    int command;  // 0: not an accelerator
};

// Modifiers must match exactly: Alt with Enter gives 40002, but adding Shift gives nothing, and
// Escape works only without Alt or Ctrl. The left and right Alt keys both count.
const AcceleratorCase kAccelerators[] = {
    {"escape", SDLK_ESCAPE, 0, 40001},
    {"altF4", SDLK_F4, KMOD_LALT, 40001},
    {"altEnter", SDLK_RETURN, KMOD_RALT, 40002},
    {"enterAlone", SDLK_RETURN, 0, 0},
    {"f4Alone", SDLK_F4, 0, 0},
    {"ctrlEscape", SDLK_ESCAPE, KMOD_LCTRL, 0},
    {"altEscape", SDLK_ESCAPE, KMOD_LALT, 0},
    {"shiftAltEnter", SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT, 0},
    {"f2", SDLK_F2, 0, 0},
    {"space", SDLK_SPACE, 0, 0},
};

class Accelerators : public WindowFixture, public testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerators, ProgramTableTurnsKeyPressIntoCommand) {
    const AcceleratorCase& c = GetParam();
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(109));
    ASSERT_NE(table, nullptr);
    inner = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };  // keep the window alive
    // The release goes through the loop as well, so a count of 1 below shows that the press alone
    // was translated.
    SDL_Event down = keyEvent(SDL_KEYDOWN, c.key, c.mods, sdlId());
    SDL_Event up = keyEvent(SDL_KEYUP, c.key, c.mods, sdlId());
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);

    int translated = 0;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A translated key has been dealt with, so it must skip the dispatch below or the window
        // would receive the key press as well as the command.
        if (TranslateAcceleratorA(window, table, &m)) {
            ++translated;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    std::vector<WPARAM> commands;
    for (const Received& r : received)
        if (r.message == WM_COMMAND) commands.push_back(r.wParam);
    // Rows with command 0 must reach the window as ordinary keys, with no WM_COMMAND at all.
    if (c.command) {
        EXPECT_EQ(translated, 1);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(LOWORD(commands[0]), c.command);
        EXPECT_EQ(HIWORD(commands[0]), 1) << "marked as coming from an accelerator";
    } else {
        EXPECT_EQ(translated, 0);
        EXPECT_TRUE(commands.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table109, Accelerators, testing::ValuesIn(kAccelerators),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AcceleratorTables, OnlyTable109IsAProgramResource) {
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(110)), nullptr);
    // With no window and no message there is nothing to translate, and the call returns 0.
    EXPECT_EQ(TranslateAcceleratorA(nullptr, LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(109)), nullptr), 0);
}
