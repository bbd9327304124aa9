#include "archive/rarextract.h"

#include <cstdlib>
#include <cstring>
#include <string.h>  // explicit_bzero

#include "archive/block_header.h"
#include "archive/crc32.h"
#include "archive/crypt20.h"
#include "archive/debug_log.h"
#include "archive/extract_state.h"
#include "archive/names.h"
#include "archive/reader_state.h"
#include "archive/unpack20.h"

namespace rarextract {

ExtractionState extraction;
ReaderState reader;

namespace {

// Bits per packed byte times the longest match: no stream can expand further. The slack
// covers the zero bits the input makes up past the end of damaged data.
constexpr std::uint64_t kMaxExpansion = 8 * 260;
constexpr std::uint64_t kExpansionSlack = 32;

bool copyText(char* buffer, std::size_t capacity, const char* text) {
    std::size_t n = std::strlen(text);
    if (n >= capacity) {
        std::memcpy(buffer, text, capacity - 1);
        buffer[capacity - 1] = 0;
        return false;
    }
    std::memcpy(buffer, text, n + 1);
    return true;
}

// Refuses, before allocating, an unpacked size that the member's packed data cannot make.
bool sizePlausible(const BlockHeader& b) {
    std::int64_t inArchive = fileSize(extraction.archive) - b.dataStart();
    std::uint64_t available = inArchive < 0 ? 0 : static_cast<std::uint64_t>(inArchive);
    if (available > b.packedSize) available = b.packedSize;
    std::uint64_t limit = b.method == kMethodStored ? available
                                                    : (available + kExpansionSlack) * kMaxExpansion;
    if (b.unpackedSize <= limit) return true;
    RAR_LOGF("Error - member of %u Bytes can't come from %llu Bytes of packed data!",
             b.unpackedSize, static_cast<unsigned long long>(available));
    return false;
}

void readStored(const BlockHeader& b) {
    static std::uint8_t chunk[BitInput::kInputSize + kCipherBlock];
    std::uint32_t want = b.packedSize < b.unpackedSize ? b.packedSize : b.unpackedSize;
    std::uint64_t toRead = want;
    // Encrypted data is read in whole blocks; the format pads it to a multiple of 16.
    if (cipher.version) toRead = (toRead + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
    for (std::uint64_t done = 0; done < toRead;) {
        std::uint64_t n = toRead - done < BitInput::kInputSize ? toRead - done : BitInput::kInputSize;
        std::size_t got = readPacked(chunk, static_cast<std::size_t>(n));
        if (got == 0) break;
        done += got;
        std::uint32_t room = want - extraction.outputSize;
        std::uint32_t take = got < room ? static_cast<std::uint32_t>(got) : room;
        std::memcpy(extraction.output + extraction.outputSize, chunk, take);
        extraction.outputSize += take;
    }
}

// Decodes or reads one member; false on a failure that ends the scan.
bool processMember(const BlockHeader& b, bool found) {
    if (b.unpackVersion < 13 || b.unpackVersion > 20) {
        RAR_LOG("unknown compression method");
        return false;
    }
    if (reader.password[0] && (b.flags & kFlagEncrypted)) deriveKeys(reader.password, b.unpackVersion);
    else clearDecryption();
    cipher.remainingPacked = b.packedSize;
    if (!seekTo(extraction.archive, b.dataStart())) return false;
    if (b.method == kMethodStored) {
        if (found) readStored(b);
    } else {
        unpackState.solid = (b.flags & kFlagSolidMember) != 0;
        unpackState.remaining = b.unpackedSize;
        extraction.outputLimit = found ? b.unpackedSize : 0;
        unpackMember(found);
    }
    if (!found) return true;
    // A short output cannot match: its missing bytes were never produced.
    if (extraction.outputSize != b.unpackedSize ||
        ~crc32(0xFFFFFFFFu, extraction.output, b.unpackedSize) != b.fileCrc) {
        RAR_LOG("CRC32 error - file couldn't be decompressed correctly!");
        return false;
    }
    return true;
}

bool allocateOutput(const BlockHeader& b) {
    if (!sizePlausible(b)) return false;
    // One spare byte so that an empty member still gets a real block.
    extraction.output = static_cast<unsigned char*>(std::malloc(std::size_t{b.unpackedSize} + 1));
    extraction.outputSize = 0;
    if (!extraction.output) {
        RAR_LOG("can't allocate memory for the file decompression");
        return false;
    }
    return true;
}

int scanBlocks(bool solidArchive) {
    std::FILE* f = extraction.archive;
    BlockHeader block;
    if (!findNextFileBlock(f, block)) return 0;
    for (;;) {
        if (block.type == kSubBlock) {
            RAR_LOG("Sorry, sub-headers not supported.");
            return 0;
        }
        if (!block.headerCrcMatches) RAR_LOG("file header broken");
        bool found = !block.nameTruncated() && namesMatch(reader.memberName, block.name);
        if (found && !allocateOutput(block)) return 0;
        if ((solidArchive || found) && !processMember(block, found)) return 0;
        if (!seekTo(f, block.next())) return 0;
        if (found) return 1;
        if (!findNextFileBlock(f, block)) return 0;
    }
}

bool markerAccepted(MainHeader& header) {
    MarkerResult marker = readMarker(extraction.archive, header);
    if (marker == MarkerResult::Ok) return true;
    if (marker == MarkerResult::OldFormat)
        RAR_LOG("Attention: format as OLD detected! Can't handel archive!");
    if (marker == MarkerResult::Unknown)
        RAR_LOG("unknown archive type (only plain RAR supported (normal and solid archives), "
                "SFX and Volumes are NOT supported!)");
    RAR_LOG("Not a RAR file");
    return false;
}

int scanArchive() {
    extraction.archive = std::fopen(reader.archiveName, "rb");
    if (!extraction.archive) {
        RAR_LOG("Error opening file.");
        return 0;
    }
    MainHeader header;
    if (!markerAccepted(header)) return 0;
    // The window outlives the extraction: allocating and clearing a megabyte per call cost
    // more than decoding a small member. It is all zero between extractions.
    static std::uint8_t* const window = static_cast<std::uint8_t*>(std::calloc(kWindowSize, 1));
    unpackState.window = window;
    unpackState.dirtyBytes = 0;
    if (!unpackState.window) {
        RAR_LOG("Can't allocate memory for decompression!");
        return 0;
    }
    resetDecoder();
    skipMainHeader(extraction.archive, header);
    return scanBlocks((header.flags & kArchiveSolid) != 0);
}

bool copyRequest(const char* memberName, const char* archiveName, const char* password) {
    bool memberOk = copyText(reader.memberName, sizeof reader.memberName, memberName);
    bool archiveOk = copyText(reader.archiveName, sizeof reader.archiveName, archiveName);
    bool passwordOk = copyText(reader.password, sizeof reader.password, password ? password : "");
    RAR_LOGF("Extracting >%s< from >%s<...", reader.memberName, reader.archiveName);
    if (!memberOk) RAR_LOG("Error - member name longer than 259 characters!");
    if (!archiveOk) RAR_LOG("Error - archive name longer than 255 characters!");
    if (!passwordOk) RAR_LOG("Error - password longer than 255 characters!");
    return memberOk && archiveOk && passwordOk;
}

void endExtraction() {
    explicit_bzero(reader.password, sizeof reader.password);
    wipeCipher();
    if (extraction.archive) std::fclose(extraction.archive);
    extraction.archive = nullptr;
    clearWindow();
    unpackState.window = nullptr;
}

}  // namespace

int extractMember(unsigned char** outData, std::uint32_t* outSize, const char* memberName,
                  const char* archiveName, const char* password) {
    if (!logOpened()) logOpen();
    buildCrcTable();
    extraction.output = nullptr;
    extraction.outputSize = 0;
    reader.memberName[0] = 0;  // a call without a request must not name the previous one
    int result = 0;
    if (outData && outSize && memberName && archiveName &&
        copyRequest(memberName, archiveName, password))
        result = scanArchive();
    endExtraction();
    if (result) {
        RAR_LOGF("Extracted %u Bytes.", extraction.outputSize);
        *outData = extraction.output;
        *outSize = extraction.outputSize;
    } else {
        std::free(extraction.output);
        extraction.outputSize = 0;
        RAR_LOGF("Error - couldn't extract >%s< and allocated %u Bytes of unused memory!",
                 reader.memberName, extraction.outputSize);
        if (outData) *outData = nullptr;
        if (outSize) *outSize = 0;
    }
    extraction.output = nullptr;
    return result;
}

}  // namespace rarextract
