// Message boxes. The text goes to standard error first, so that it is read also where a box
// opens that nobody sees. The box itself runs in a child process of its own process group:
// SDL's box waits for a click and lets no signal through, so the player waits for the
// child and for SIGINT and SIGTERM at once, and a signal ends the box (the whole group).
// On Windows the box is the system's own, in the program, as Windows programs show theirs.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/win/win_internal.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/page.h"
#endif

namespace {

Uint32 iconFlags(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

// A desktop box needs a real display: the offscreen and dummy drivers have none to show it on.
bool canShowBox() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver) return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
#ifdef _WIN32
    return true;  // the desktop is always there
#endif
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

#ifdef _WIN32
bool showBoxOrSignal(Uint32 flags, const char* caption, const char* text, SDL_Window* parent) {
    return SDL_ShowSimpleMessageBox(flags, caption, text, parent) == 0;
}
#elif defined(__EMSCRIPTEN__)
// In the browser the box is a part of the page, which nothing waits for.
bool showBoxOrSignal(Uint32, const char* caption, const char* text, SDL_Window*) {
    web::showMessage(caption, text);
    return true;
}
#else
// The write end of the pipe the signal handler wakes the waiting player through, and the
// signal it took; set only while a box is up.
volatile sig_atomic_t g_wakeFd = -1;
volatile sig_atomic_t g_signal = 0;

void onSignal(int sig) {
    g_signal = sig;
    const int fd = g_wakeFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
}

void closeBoth(int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

// SIGINT and SIGTERM wake the waiting player for as long as this lives.
class SignalWake {
public:
    explicit SignalWake(int fd) {
        g_signal = 0;
        g_wakeFd = fd;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~SignalWake() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        g_wakeFd = -1;
    }
    SignalWake(const SignalWake&) = delete;
    SignalWake& operator=(const SignalWake&) = delete;

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

// In the child: shows the box and reports the answer through `out`. Never returns.
[[noreturn]] void runBox(int out, Uint32 flags, const char* caption, const char* text, SDL_Window* parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    const char answer = SDL_ShowSimpleMessageBox(flags, caption, text, parent) == 0 ? 1 : 0;
    [[maybe_unused]] const ssize_t n = write(out, &answer, 1);
    _exit(0);
}

// Waits for the box's answer, the end of its process or a signal; true when it was answered.
bool waitForBox(pid_t child, int answer, int wake) {
    constexpr int kCheckMs = 100;  // how often the process is looked at between wake-ups
    pollfd fds[2] = {{answer, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, kCheckMs);
        if (ready < 0 && errno != EINTR) return false;
        if (fds[1].revents & POLLIN) return false;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char byte = 0;
            return read(answer, &byte, 1) == 1 && byte == 1;
        }
        if (ready == 0 && waitpid(child, nullptr, WNOHANG) == child) return false;
    }
}

// Shows the box until it is answered (true) or fails or a signal comes (false). A signal is
// passed on to the handler that was there before, once the box is gone.
bool showBoxOrSignal(Uint32 flags, const char* caption, const char* text, SDL_Window* parent) {
    int answer[2], wake[2];
    if (pipe2(answer, O_CLOEXEC) != 0) return false;
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeBoth(answer);
        return false;
    }
    std::fflush(nullptr);
    bool shown = false;
    int sig = 0;
    {
        SignalWake guard(wake[1]);
        const pid_t child = fork();
        if (child == 0) runBox(answer[1], flags, caption, text, parent);
        close(answer[1]);
        if (child > 0) {
            setpgid(child, child);
            shown = waitForBox(child, answer[0], wake[0]);
            // Whatever the box's process left behind goes with it.
            kill(-child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        sig = g_signal;
    }
    close(answer[0]);
    closeBoth(wake);
    if (sig) raise(sig);
    return shown && !sig;
}
#endif

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "Error";
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    if (!canShowBox()) return 0;
    return showBoxOrSignal(iconFlags(type), c, t, winSdlWindow(owner)) ? IDOK : 0;
}
