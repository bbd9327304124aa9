#include "archive/archive_list.h"

#include <cstdio>

namespace rarextract {

bool listArchive(const char* archiveName, ArchiveListing& listing, std::string& problem) {
    listing = ArchiveListing{};
    std::FILE* f = std::fopen(archiveName, "rb");
    if (!f) {
        problem = "cannot open the archive";
        return false;
    }
    MarkerResult marker = readMarker(f, listing.mainHeader);
    if (marker != MarkerResult::Ok) {
        problem = marker == MarkerResult::OldFormat ? "old archive format, not supported"
                  : marker == MarkerResult::Short   ? "not an archive (too short)"
                                                    : "not an archive (unknown marker)";
        std::fclose(f);
        return false;
    }
    skipMainHeader(f, listing.mainHeader);
    BlockHeader block;
    // A chain always moves forward, so this ends at the end of the file.
    while (readBlock(f, block)) {
        listing.blocks.push_back(block);
        if (!seekTo(f, block.next())) break;
    }
    std::fclose(f);
    return true;
}

}  // namespace rarextract
