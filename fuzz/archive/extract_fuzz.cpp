// Archive bytes from the fuzzer go through the reader as a file: the first member found by
// the listing, with and without a password, and a name that is not there (which makes a
// solid archive decode every member).
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_list.h"
#include "archive/rarextract.h"

namespace {

char gScratch[4096];

const char* scratchPath() {
    if (!gScratch[0]) {
        auto path = std::filesystem::temp_directory_path() / ("archive-fuzz-" + std::to_string(getpid()) + ".rar");
        std::snprintf(gScratch, sizeof gScratch, "%s", path.string().c_str());
    }
    return gScratch;
}

void tryExtract(const char* member, const char* password) {
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (rarextract::extractMember(&data, &size, member, scratchPath(), password)) {
        // Touch every byte so that a wrong size shows up under the sanitizers.
        volatile unsigned char sink = 0;
        for (std::uint32_t i = 0; i < size; ++i) sink = sink ^ data[i];
        std::free(data);
    } else if (data || size) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::FILE* f = std::fopen(scratchPath(), "wb");
    if (!f) return 0;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);

    std::string problem, first;
    rarextract::walkArchive(
        scratchPath(), [](const rarextract::MainHeader&) {},
        [&](const rarextract::BlockHeader& block) {
            if (block.type != rarextract::kFileBlock) return true;
            first = block.name;
            return false;
        },
        problem);
    tryExtract(first.c_str(), nullptr);
    tryExtract(first.c_str(), "password");
    tryExtract("\x01 not a member", "password");
    std::remove(scratchPath());  // the fuzzer may end without running exit handlers
    return 0;
}
