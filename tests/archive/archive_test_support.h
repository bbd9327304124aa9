// Shared helpers of the archive tests: a scratch folder, a captured debug log and a short
// form of an extraction.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_list.h"
#include "archive/debug_log.h"
#include "archive/extraction.h"
#include "archive/rarextract.h"
#include "tests/archive/rar_writer.h"

namespace rartest {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "archive-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the debug log at a scratch file for the life of the object; the next extraction
// opens it as the first of the process would.
class LogCapture {
public:
    LogCapture() : file_(dir_.file("debug.txt")) {
        setenv("DEMO_ARCHIVE_LOG", file_.c_str(), 1);
        rarextract::logResetForTesting();
    }
    ~LogCapture() {
        unsetenv("DEMO_ARCHIVE_LOG");
        rarextract::logResetForTesting();
    }
    std::string text() const { return readText(file_); }
    // The messages of the entries, in order.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::istringstream in(text());
        const std::string marker = "              - ";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(marker, 0) == 0) out.push_back(line.substr(marker.size()));
        return out;
    }
    bool has(const std::string& message) const {
        for (const auto& e : entries())
            if (e == message) return true;
        return false;
    }
    const std::string& path() const { return file_; }

private:
    ScratchDir dir_;
    std::string file_;
};

struct Extracted {
    int result = 0;
    rarextract::ExtractReason reason = rarextract::ExtractReason::Ok;
    Bytes data;
    bool nullOnFailure = true;  // data null and size 0 after a failure
};

// One context for every extraction of a test program, as the player keeps one: each
// extraction must leave nothing behind that changes the next.
inline rarextract::ExtractionContext& testContext() {
    static rarextract::ExtractionContext* context = new rarextract::ExtractionContext;
    return *context;
}

inline Extracted extract(const std::string& archive, const std::string& member,
                         const char* password = nullptr) {
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    std::uint32_t size = 12345;
    Extracted e;
    e.reason = rarextract::extract(testContext(), member.c_str(), archive.c_str(), password, data, size);
    e.result = e.reason == rarextract::ExtractReason::Ok;
    if (e.result) {
        e.data.assign(data, data + size);
        std::free(data);
    } else {
        e.nullOnFailure = data == nullptr && size == 0;
    }
    return e;
}

inline std::string sharedRar(const std::string& name) {
    return std::string(DEMO_SHARED_DIR) + "/test-data/rar/" + name;
}

// The names of an archive's members, in archive order.
inline std::vector<std::string> memberNames(const std::string& archive) {
    std::vector<std::string> names;
    std::string problem;
    rarextract::walkArchive(
        archive.c_str(), [](const rarextract::MainHeader&) {},
        [&](const rarextract::BlockHeader& b) {
            if (b.type == rarextract::kFileBlock) names.push_back(b.name);
            return true;
        },
        problem);
    return names;
}

}  // namespace rartest
