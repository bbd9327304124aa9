/*
 * Visits an archive's block headers without decoding anything and puts into words how the walk
 * ended. walkArchive checks the marker, reports the main header, then alternates between reading a
 * block, showing it to the caller and advancing the chain. The text from chainEndText also decides
 * the result: an empty one means success.
 */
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
    BlockChain chain(f, fileSize(f));
    // Leaves the file at the first block, so it has to run before the first read of the chain.
    skipMainHeader(f, header);
    BlockHeader block;
    // A chain always moves forward, so this ends at the end of the file.
    bool stopped = false;
    while (chain.read(block)) {
        // The caller sees a block before its packed data is checked by the advance, so a block
        // whose data runs past the end is still visited.
        if (!onBlock(block)) {
            stopped = true;
            break;
        }
        if (!chain.advance(block)) break;
    }
    std::fclose(f);
    // A stop by the caller counts as success, whatever the rest of the archive looks like.
    problem = stopped ? std::string() : chainEndText(chain.end(), chain.endOffset(), chain.fileSize());
    return problem.empty();
}

std::string chainEndText(ChainEnd end, std::int64_t offset, std::int64_t fileSize) {
    char text[160];
    auto at = static_cast<long long>(offset);
    auto size = static_cast<long long>(fileSize);
    switch (end) {
    case ChainEnd::None:
    case ChainEnd::EndOfFile: return "";
    case ChainEnd::DamagedHeader:
        // An offset of 500 in a file of 300 bytes blames the main header; an offset of 120 blames
        // the block there.
        if (offset > fileSize)
            std::snprintf(text, sizeof text, "damaged main header: it runs past the end of the file (%lld bytes)", size);
        else
            std::snprintf(text, sizeof text, "damaged block header at offset %lld (file of %lld bytes)", at, size);
        return text;
    case ChainEnd::DataPastEnd:
        std::snprintf(text, sizeof text,
                      "packed data of the block at offset %lld runs past the end of the file (%lld bytes)", at, size);
        return text;
    }
    // An end value without a case above gives empty text, which walkArchive takes as success.
    return "";
}

}  // namespace rarextract
