// Walking an archive's blocks with the same header reading the extraction uses.
#pragma once
#include <functional>
#include <string>

#include "archive/block_header.h"

namespace rarextract {

// Calls `onMainHeader` once and then `onBlock` for every block header, in file order, until
// the end of the file or a broken chain; `onBlock` returns false to stop early. False with
// `problem` set when the archive cannot be opened or has no accepted marker. Blocks are
// visited one at a time, so a hostile archive of many tiny blocks costs no memory.
bool walkArchive(const char* archiveName, const std::function<void(const MainHeader&)>& onMainHeader,
                 const std::function<bool(const BlockHeader&)>& onBlock, std::string& problem);

}  // namespace rarextract
