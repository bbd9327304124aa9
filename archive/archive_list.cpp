#include "archive/archive_list.h"

#include <cstdio>

namespace rarextract {

bool walkArchive(const char* archiveName, const std::function<void(const MainHeader&)>& onMainHeader,
                 const std::function<bool(const BlockHeader&)>& onBlock, std::string& problem) {
    std::FILE* f = std::fopen(archiveName, "rb");
    if (!f) {
        problem = "cannot open the archive";
        return false;
    }
    MainHeader header;
    MarkerResult marker = readMarker(f, header);
    if (marker != MarkerResult::Ok) {
        problem = marker == MarkerResult::OldFormat ? "old archive format, not supported"
                  : marker == MarkerResult::Short   ? "not an archive (too short)"
                                                    : "not an archive (unknown marker)";
        std::fclose(f);
        return false;
    }
    onMainHeader(header);
    skipMainHeader(f, header);
    BlockHeader block;
    // A chain always moves forward, so this ends at the end of the file.
    while (readBlock(f, block)) {
        if (!onBlock(block) || !seekTo(f, block.next())) break;
    }
    std::fclose(f);
    return true;
}

}  // namespace rarextract
