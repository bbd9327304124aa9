// The archive module's debug log. It is written only where the setting DEMO_ARCHIVE_LOG
// names a file; otherwise logging stays off and extraction works the same. Every entry opens
// and closes the file, so the log survives a crash of the process.
#pragma once
#include <string>
#include <vector>

namespace rarextract {

// Once per process: records the start time and creates (truncates) the log file.
void logOpen();
bool logOpened();

// One entry, stamped with the milliseconds since logOpen and `line`, the place of the call.
void logEntry(const char* message, unsigned line);
// printf-style form of logEntry; the text is cut at 1023 characters.
void logEntryf(unsigned line, const char* format, ...) __attribute__((format(printf, 2, 3)));

// An entry as written, for a reader that repeats the entries of work it does not redo.
struct LoggedEntry {
    unsigned line = 0;
    std::string message;
};
// While logging is on, every entry this thread logs is also appended to `into` (null: no
// longer).
void setLogCapture(std::vector<LoggedEntry>* into);
// While logging is on, every entry this thread logs goes to `into` instead of the log
// (null: to the log again); the entries are written later with logEntry, in their order.
void setLogDivert(std::vector<LoggedEntry>* into);
// True when entries are written somewhere (DEMO_ARCHIVE_LOG named a file that opened).
bool loggingOn();

// Forgets that the log was opened, so that the next extraction opens it again (tests only).
void logResetForTesting();

}  // namespace rarextract

#define RAR_LOG(message) ::rarextract::logEntry((message), __LINE__)
#define RAR_LOGF(...) ::rarextract::logEntryf(__LINE__, __VA_ARGS__)
