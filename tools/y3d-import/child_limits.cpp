#include "tools/y3d-import/child_limits.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

// A sanitizer build reserves its shadow memory up front, far beyond any limit worth
// setting; there the limit is left to the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

char g_outOfMemory[512];

// The library catches allocation failures and passes them on as a read error at best, so
// the first failed allocation ends the child with the reason instead.
void outOfMemory() {
    const ssize_t written = write(STDERR_FILENO, g_outOfMemory, std::strlen(g_outOfMemory));
    (void)written;
    _exit(1);
}

std::string amount(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void limitChild(const std::string& input, const ChildLimits& limits) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!kLimitAddressSpace) return;
    const double bytes = limits.gigabytes * 1024 * 1024 * 1024;
    rlimit as{};
    as.rlim_cur = as.rlim_max = bytes >= 9e18 ? RLIM_INFINITY : static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_AS, &as);
    std::snprintf(g_outOfMemory, sizeof g_outOfMemory, "y3d-import: %s: the import library needed more than %s GB\n",
                  input.c_str(), amount(limits.gigabytes).c_str());
    std::set_new_handler(outOfMemory);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The child's status, or false when it still runs at the deadline (it is then killed).
bool waitUntil(pid_t child, double deadline, int& status) {
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return status = 0, true;
        if (now() >= deadline) break;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace

int runLimited(const std::string& input, const ChildLimits& limits, const std::function<int()>& work) {
    std::fflush(nullptr);
    const double deadline = now() + limits.seconds;
    const pid_t child = fork();
    if (child < 0) return work();
    if (child == 0) {
        limitChild(input, limits);
        const int code = work();
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    if (!waitUntil(child, deadline, status)) {
        std::fprintf(stderr, "y3d-import: %s: the import library gave up after %s s\n", input.c_str(),
                     amount(limits.seconds).c_str());
        return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "y3d-import: cannot read %s: the import library failed on it (signal %d)\n", input.c_str(),
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 1;
}
