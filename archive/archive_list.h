// Walking an archive's blocks with the same header reading the extraction uses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "archive/block_header.h"

namespace rarextract {

// Calls `onMainHeader` once and then `onBlock` for every block header, in file order;
// `onBlock` returns false to stop early. True when the walk reached the end of the file
// cleanly or was stopped; false with `problem` set when the archive cannot be opened, has
// no accepted marker, or its block chain breaks off (a header that cannot be read, packed
// data past the end of the file); the blocks before the break have been visited. Blocks are
// visited one at a time, so a hostile archive of many tiny blocks costs no memory.
bool walkArchive(const char* archiveName, const std::function<void(const MainHeader&)>& onMainHeader,
                 const std::function<bool(const BlockHeader&)>& onBlock, std::string& problem);

// What a chain that ended as `end` at the block starting at `offset` means, for messages;
// empty for a clean end.
std::string chainEndText(ChainEnd end, std::int64_t offset, std::int64_t fileSize);

}  // namespace rarextract
