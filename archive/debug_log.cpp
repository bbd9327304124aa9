/*
 * Appends timestamped entries to a text file, using shared state for whether and where to write,
 * and per-thread pointers that can copy or redirect entries. logOpen has to run first: until it
 * has created the file named by the environment, the entry functions return at once. Formatted
 * entries are cut to a fixed buffer and then take the same path as plain ones.
 */
#include "archive/debug_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rarextract {
namespace {

constexpr const char* kSourceName = "rarextract";

bool gLogOpened = false;
bool gLoggingOn = false;
std::uint32_t gLogStart = 0;
std::string gLogPath;
// Per thread: a load's entries are captured, a load decoded ahead on another thread has
// its entries held back until the load is asked for.
thread_local std::vector<LoggedEntry>* tCapture = nullptr;
thread_local std::vector<LoggedEntry>* tDivert = nullptr;

std::uint32_t tickCount() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The count wraps after about 49.7 days; the unsigned subtraction in logEntry still gives the
    // right elapsed time across one wrap.
    return static_cast<std::uint32_t>(ms);
}

}  // namespace

void logOpen() {
    // Set before the early returns, so it records that opening was tried, not that a file is being
    // written.
    gLogOpened = true;
    gLogStart = tickCount();
    const char* path = std::getenv("DEMO_ARCHIVE_LOG");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    gLogPath = path;
    gLoggingOn = true;
    std::fputs("Debug log of the rarextract archive library\n", f);
    std::fputs("~^~~~~~~~~~~~~~~~~~~~~~~~~~~~~^~\n", f);
    std::fprintf(f, "(executable compiled on %s at %s)\n\n", __DATE__, __TIME__);
    std::fclose(f);
}

bool logOpened() { return gLogOpened; }

void setLogCapture(std::vector<LoggedEntry>* into) { tCapture = into; }
void setLogDivert(std::vector<LoggedEntry>* into) { tDivert = into; }
bool loggingOn() { return gLoggingOn; }

void logEntry(const char* message, unsigned line) {
    if (!gLoggingOn) return;
    // Diverting is tested before capture, so a held-back entry is captured and time-stamped only
    // when it is logged again.
    if (tDivert) {
        tDivert->push_back({line, message});
        return;
    }
    if (tCapture) tCapture->push_back({line, message});
    std::FILE* f = std::fopen(gLogPath.c_str(), "a");
    if (!f) return;
    std::fprintf(f, " %8u ms (line %u in %s):\n              - %s\n", tickCount() - gLogStart,
                 line, kSourceName, message);
    std::fclose(f);
}

void logEntryf(unsigned line, const char* format, ...) {
    if (!gLoggingOn) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logEntry(text, line);
}

void logResetForTesting() {
    gLogOpened = false;
    gLoggingOn = false;
    gLogPath.clear();
    tCapture = nullptr;
    tDivert = nullptr;
}

}  // namespace rarextract
