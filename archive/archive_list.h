// Listing an archive's blocks with the same header reading the extraction uses.
#pragma once
#include <string>
#include <vector>

#include "archive/block_header.h"

namespace rarextract {

struct ArchiveListing {
    MainHeader mainHeader;
    std::vector<BlockHeader> blocks;
    bool solid() const { return (mainHeader.flags & kArchiveSolid) != 0; }
};

// Reads every block header. False with `problem` set when the archive cannot be opened or
// has no accepted marker; a broken block chain just ends the list.
bool listArchive(const char* archiveName, ArchiveListing& listing, std::string& problem);

}  // namespace rarextract
