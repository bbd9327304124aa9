// demo-rar reads the failure of an extraction from the archive's debug log, the only place
// the reader reports it. Without a log setting it points the log at a private scratch file.
#pragma once
#include <string>

namespace demorar {

class LogReasons {
public:
    LogReasons();
    ~LogReasons();
    LogReasons(const LogReasons&) = delete;
    LogReasons& operator=(const LogReasons&) = delete;

    // Call before an extraction: later entries belong to it.
    void mark();
    // The entries written since mark() that explain a failure, joined with "; ".
    std::string reasonSinceMark() const;

private:
    std::string path_;
    bool ownFile_ = false;
    long offset_ = 0;
};

}  // namespace demorar
