// Archive bytes from the fuzzer go through the reader as a file: the listing, the one-pass
// test of every member, the first member found by the listing with and without a password,
// and a name that is not there (which makes a solid archive decode every member). One
// context serves every input, so state left over from one extraction would show in the
// next. Then a session, as a show reads, loads the first members in order, backwards and
// again, and each load must give what an extraction from the start gives.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vector>

#include "archive/archive_list.h"
#include "archive/archive_session.h"
#include "archive/extraction.h"

namespace {

char gScratch[4096];

const char* scratchPath() {
    if (!gScratch[0]) {
        auto path = std::filesystem::temp_directory_path() / ("archive-fuzz-" + std::to_string(getpid()) + ".rar");
        std::snprintf(gScratch, sizeof gScratch, "%s", path.string().c_str());
    }
    return gScratch;
}

rarextract::ExtractionContext& context() {
    static rarextract::ExtractionContext* c = new rarextract::ExtractionContext;
    return *c;
}

void tryExtract(const char* member, const char* password) {
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (rarextract::extract(context(), member, scratchPath(), password, data, size) == rarextract::ExtractReason::Ok) {
        // Touch every byte so that a wrong size shows up under the sanitizers.
        volatile unsigned char sink = 0;
        for (std::uint32_t i = 0; i < size; ++i) sink = sink ^ data[i];
        std::free(data);
    } else if (data || size) {
        std::abort();
    }
}

struct Loaded {
    rarextract::ExtractReason reason;
    std::vector<unsigned char> bytes;
    bool operator==(const Loaded&) const = default;
};

Loaded taken(rarextract::ExtractReason reason, unsigned char* data, std::uint32_t size) {
    Loaded l{reason, {}};
    if (data) l.bytes.assign(data, data + size);
    std::free(data);
    if (reason != rarextract::ExtractReason::Ok && (data || size)) std::abort();
    return l;
}

void compareSession(const std::vector<std::string>& names) {
    std::vector<std::string> order = names;
    order.insert(order.end(), names.rbegin(), names.rend());
    order.insert(order.end(), names.begin(), names.end());
    order.push_back("\x01 not a member");
    rarextract::ArchiveSession session(scratchPath());
    for (const std::string& name : order) {
        unsigned char* data = nullptr;
        std::uint32_t size = 0;
        Loaded fromSession = taken(session.extract(name.c_str(), "password", data, size), data, size);
        data = nullptr;
        size = 0;
        Loaded fromStart = taken(rarextract::extract(context(), name.c_str(), scratchPath(), "password", data, size),
                                 data, size);
        if (!(fromSession == fromStart)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::FILE* f = std::fopen(scratchPath(), "wb");
    if (!f) return 0;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);

    std::string problem, first;
    std::vector<std::string> names;  // the first few members' names
    rarextract::walkArchive(
        scratchPath(), [](const rarextract::MainHeader&) {},
        [&](const rarextract::BlockHeader& block) {
            if (block.type != rarextract::kFileBlock) return true;
            if (names.empty()) first = block.name;
            names.push_back(block.name);
            return names.size() < 6;
        },
        problem);
    int visited = 0;
    rarextract::PassEnd end = rarextract::extractEach(context(), scratchPath(), "password",
                                                      [&](const rarextract::BlockHeader&, rarextract::ExtractReason) { ++visited; });
    if (end.members != visited) std::abort();
    tryExtract(first.c_str(), nullptr);
    tryExtract(first.c_str(), "password");
    tryExtract("\x01 not a member", "password");
    compareSession(names);
    std::remove(scratchPath());  // the fuzzer may end without running exit handlers
    return 0;
}
