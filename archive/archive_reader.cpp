/*
 * Extracts members from an archive, either one by name or each in turn, on a context that can be
 * reused. A request runs through beginExtraction(), the copying of its names and password,
 * openArchive() and a walk over the blocks, going on only while the steps succeed. endExtraction()
 * then runs whatever the outcome: it closes the file, wipes the password and keys and clears the
 * window. A single member's bytes wait in c.output until finishRequest() hands them over or drops
 * them; the pass over all members keeps none.
 */
#include "archive/rarextract.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string.h>  // explicit_bzero

#include "archive/crc32.h"
#include "archive/debug_log.h"
#include "archive/extraction.h"
#include "archive/member_decode.h"
#include "archive/names.h"
#include "archive/extraction_steps.h"

namespace rarextract {
namespace {

// False when the text had to be cut: with a capacity of 256, 255 characters fit, and a longer text
// keeps its first 255 and a terminator.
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

}  // namespace

ExtractReason copyRequest(ExtractionContext& c, const char* memberName, const char* archiveName,
                          const char* password) {
    bool memberOk = copyText(c.memberName, sizeof c.memberName, memberName);
    bool archiveOk = copyText(c.archiveName, sizeof c.archiveName, archiveName);
    bool passwordOk = copyText(c.password, sizeof c.password, password ? password : "");
    RAR_LOGF("Extracting >%s< from >%s<...", c.memberName, c.archiveName);
    if (!memberOk) RAR_LOG("Error - member name longer than 259 characters!");
    if (!archiveOk) RAR_LOG("Error - archive name longer than 255 characters!");
    if (!passwordOk) RAR_LOG("Error - password longer than 255 characters!");
    if (!memberOk || !archiveOk) return ExtractReason::NameTooLong;
    return passwordOk ? ExtractReason::Ok : ExtractReason::PasswordTooLong;
}

namespace {

ExtractReason markerAccepted(ExtractionContext& c, MainHeader& header) {
    MarkerResult marker = readMarker(c.archive, header);
    if (marker == MarkerResult::Ok) return ExtractReason::Ok;
    if (marker == MarkerResult::OldFormat)
        RAR_LOG("Attention: format as OLD detected! Can't handel archive!");
    if (marker == MarkerResult::Unknown)
        RAR_LOG("unknown archive type (only plain RAR supported (normal and solid archives), "
                "SFX and Volumes are NOT supported!)");
    RAR_LOG("Not a RAR file");
    return marker == MarkerResult::OldFormat ? ExtractReason::OldFormat
           : marker == MarkerResult::Unknown ? ExtractReason::UnknownFormat
                                             : ExtractReason::NotAnArchive;
}

}  // namespace

// Expects c.archive to be closed already, as the handle is overwritten. On failure the file may
// stay open for the caller's cleanup to close, and solid is left as it was.
ExtractReason openArchive(ExtractionContext& c, bool& solid) {
    c.archive = std::fopen(c.archiveName, "rb");
    if (!c.archive) {
        RAR_LOG("Error opening file.");
        return ExtractReason::CannotOpen;
    }
    MainHeader header;
    ExtractReason marker = markerAccepted(c, header);
    if (marker != ExtractReason::Ok) return marker;
    // The window outlives the extraction: allocating and clearing a megabyte per call cost
    // more than decoding a small member. It is all zero between extractions.
    if (!c.window) c.window = static_cast<std::uint8_t*>(std::calloc(kWindowSize, 1));
    // Borrowed: c.window owns the memory, and the destructor frees it through that pointer.
    c.unpack.window = c.window;
    c.unpack.dirtyBytes = 0;
    if (!c.unpack.window) {
        RAR_LOG("Can't allocate memory for decompression!");
        return ExtractReason::OutOfMemory;
    }
    resetDecoder(c.unpack);
    c.archiveSize = fileSize(c.archive);
    skipMainHeader(c.archive, header);
    solid = (header.flags & kArchiveSolid) != 0;
    return ExtractReason::Ok;
}

// Ends at the first block whose name matches, whatever comes of it, so a later member of the same
// name is not reached. Blocks before it go through handleBlock() as unwanted, and a failure there
// ends the scan too.
ExtractReason scanBlocks(ExtractionContext& c, bool solid) {
    BlockChain chain(c.archive, c.archiveSize);
    BlockHeader block;
    while (chain.readFileBlock(block)) {
        bool wanted = !block.nameTruncated() && namesMatch(c.memberName, block.name);
        ExtractReason reason = handleBlock(c, block, wanted, solid);
        if (reason != ExtractReason::Ok || wanted) return reason;
        if (!chain.advance(block)) break;
    }
    // Only a chain that ran to the end of the file shows the member to be missing; a break before
    // that may hide it.
    return chain.end() == ChainEnd::EndOfFile ? ExtractReason::MemberMissing : ExtractReason::DamagedHeader;
}

void beginExtraction(ExtractionContext& c) {
    if (!logOpened()) logOpen();
    buildCrcTable();
    // Not freed here: the previous request must have handed over or dropped its output.
    c.output = MemberOutput{};
    c.allocated = 0;
    c.memberName[0] = 0;  // a call without a request must not name the previous one
}

void endExtraction(ExtractionContext& c) {
    explicit_bzero(c.password, sizeof c.password);
    wipeCipher(c.packed.cipher);
    forgetKeys(c);
    c.packed = PackedInput{};
    if (c.archive) std::fclose(c.archive);
    c.archive = nullptr;
    // Restores the all-zero window the next openArchive() counts on when it sets dirtyBytes to 0.
    // It needs the pointer, so the reset to null comes after.
    clearWindow(c.unpack);
    c.unpack.window = nullptr;
}

void logOutcome(const ExtractionContext& c, const char* name, ExtractReason reason) {
    if (reason == ExtractReason::Ok) {
        RAR_LOGF("Extracted %u Bytes.", c.output.size);
        return;
    }
    RAR_LOGF("Error - couldn't extract >%s< and allocated %u Bytes of unused memory!", name, c.allocated);
}

ExtractionContext::~ExtractionContext() {
    // A plain memset() on memory that is not read again may be optimised away, leaving the
    // password behind.
    explicit_bzero(password, sizeof password);
    wipeCipher(keys);
    wipeCipher(packed.cipher);
    std::free(output.data);
    if (archive) std::fclose(archive);
    std::free(window);
}

ExtractReason extract(ExtractionContext& c, const char* memberName, const char* archiveName,
                      const char* password, unsigned char*& data, std::uint32_t& size) {
    beginExtraction(c);
    ExtractReason reason = ExtractReason::NoRequest;
    if (memberName && archiveName) reason = copyRequest(c, memberName, archiveName, password);
    bool solid = false;
    if (reason == ExtractReason::Ok) reason = openArchive(c, solid);
    if (reason == ExtractReason::Ok) reason = scanBlocks(c, solid);
    endExtraction(c);
    return finishRequest(c, reason, data, size);
}

ExtractReason finishRequest(ExtractionContext& c, ExtractReason reason, unsigned char*& data,
                            std::uint32_t& size) {
    logOutcome(c, c.memberName, reason);
    if (reason == ExtractReason::Ok) {
        data = c.output.data;
        size = c.output.size;
        // The caller now owns the bytes and releases them with free(); emptying c.output keeps the
        // destructor from freeing them a second time.
        c.output = MemberOutput{};
        c.allocated = 0;
    } else {
        dropOutput(c);
        data = nullptr;
        size = 0;
    }
    return reason;
}

namespace {

// The rest of the pass after the archive was opened.
void passBlocks(ExtractionContext& c, bool solid, const MemberVisitor& onMember, PassEnd& end) {
    BlockChain chain(c.archive, c.archiveSize);
    BlockHeader block;
    // A sub-block ends every scan, so the members after it cannot be extracted; nor can
    // those after a solid member that could not be decoded.
    ExtractReason blocked = ExtractReason::Ok;
    while (chain.readFileBlock(block)) {
        if (block.type == kSubBlock) {
            // Its result is not used: from here each remaining member is still counted and
            // visited, but with SubBlock as its reason.
            handleBlock(c, block, false, solid);
            blocked = ExtractReason::SubBlock;
        } else {
            ++end.members;
            RAR_LOGF("Extracting >%s< from >%s<...", block.name, c.archiveName);
            ExtractReason reason = blocked != ExtractReason::Ok ? blocked : handleBlock(c, block, true, solid);
            // In a solid archive a member builds on the ones before it, so the later ones report
            // UnknownMethod without being decoded. Other member failures do not block those that
            // follow.
            if (solid && reason == ExtractReason::UnknownMethod) blocked = reason;
            logOutcome(c, block.name, reason);
            // Comes after the log entry, which reads the output's size, and before the visitor,
            // which gets only the header and the reason. At most one member's bytes are held at a
            // time.
            dropOutput(c);
            onMember(block, reason);
        }
        if (!chain.advance(block)) break;
    }
    end.chain = chain.end();
    end.offset = chain.endOffset();
    end.fileSize = chain.fileSize();
}

}  // namespace

PassEnd extractEach(ExtractionContext& c, const char* archiveName, const char* password,
                    const MemberVisitor& onMember) {
    beginExtraction(c);
    PassEnd end;
    bool archiveOk = archiveName && copyText(c.archiveName, sizeof c.archiveName, archiveName);
    bool passwordOk = copyText(c.password, sizeof c.password, password ? password : "");
    // archiveOk is false for a null name too, so the null test must come first to tell NoRequest
    // from NameTooLong.
    end.archive = !archiveName ? ExtractReason::NoRequest
                  : !archiveOk ? ExtractReason::NameTooLong
                  : !passwordOk ? ExtractReason::PasswordTooLong
                                : ExtractReason::Ok;
    bool solid = false;
    if (end.archive == ExtractReason::Ok) end.archive = openArchive(c, solid);
    // end.archive tells only whether the request was accepted and the archive opened; a member's
    // failure goes to the visitor.
    if (end.archive == ExtractReason::Ok) passBlocks(c, solid, onMember, end);
    endExtraction(c);
    return end;
}

int extractMember(unsigned char** outData, std::uint32_t* outSize, const char* memberName,
                  const char* archiveName, const char* password) {
    auto context = std::make_unique<ExtractionContext>();
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    // Without a place for the result the request is refused as a whole.
    if (!outData || !outSize) memberName = nullptr;
    ExtractReason reason = extract(*context, memberName, archiveName, password, data, size);
    // On failure extract() has set data to null and size to 0, so the caller is not left with
    // stale values.
    if (outData) *outData = data;
    if (outSize) *outSize = size;
    return reason == ExtractReason::Ok;
}

}  // namespace rarextract
