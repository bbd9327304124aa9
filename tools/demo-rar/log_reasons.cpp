/*
 * Settles which log file is used, notes its length before an extraction and later collects the
 * messages added past that point. The path comes from DEMO_ARCHIVE_LOG, or from a scratch file
 * that the variable is then set to.
 */
#include "tools/demo-rar/log_reasons.h"

#include "archive/debug_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace demorar {

LogReasons::LogReasons() {
    const char* setting = std::getenv("DEMO_ARCHIVE_LOG");
    if (setting && *setting) {
        path_ = setting;
        return;
    }
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "demo-rar-log-XXXXXX").string();
    // mkstemp replaces the X's in place, so pattern then holds the real name. If it fails, path_
    // stays empty and no reason is found later.
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    close(fd);
    path_ = pattern;
    ownFile_ = true;
    setenv("DEMO_ARCHIVE_LOG", path_.c_str(), 1);
}

LogReasons::~LogReasons() {
    // A log named by the user's own setting is kept.
    if (ownFile_) std::remove(path_.c_str());
}

void LogReasons::mark() {
    offset_ = 0;
    // The first extraction of the process creates the log afresh.
    if (!rarextract::logOpened()) return;
    std::FILE* f = path_.empty() ? nullptr : std::fopen(path_.c_str(), "rb");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    offset_ = std::ftell(f);
    std::fclose(f);
}

std::string LogReasons::reasonSinceMark() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return "";
    in.seekg(offset_);
    const std::string marker = "              - ";
    std::string reason;
    for (std::string line; std::getline(in, line);) {
        // Lines without the marker prefix are skipped; two messages A and B come out as "A; B".
        if (line.rfind(marker, 0) != 0) continue;
        std::string message = line.substr(marker.size());
        // The opening and closing entries name the request, not the cause.
        if (message.rfind("Extracting >", 0) == 0 || message.rfind("Error - couldn't extract", 0) == 0)
            continue;
        if (!reason.empty()) reason += "; ";
        reason += message;
    }
    return reason;
}

}  // namespace demorar
