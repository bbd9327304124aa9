// Archive bytes from the fuzzer go through the reader as a file: the listing, the one-pass
// test of every member, the first member found by the listing with and without a password,
// and a name that is not there (which makes a solid archive decode every member). One
// context serves every input, as in the player, so state left over from one extraction
// would show in the next.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_list.h"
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
    int visited = 0;
    rarextract::PassEnd end = rarextract::extractEach(context(), scratchPath(), "password",
                                                      [&](const rarextract::BlockHeader&, rarextract::ExtractReason) { ++visited; });
    if (end.members != visited) std::abort();
    tryExtract(first.c_str(), nullptr);
    tryExtract(first.c_str(), "password");
    tryExtract("\x01 not a member", "password");
    std::remove(scratchPath());  // the fuzzer may end without running exit handlers
    return 0;
}
