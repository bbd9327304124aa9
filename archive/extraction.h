// The archive reader over an extraction context: everything one extraction works on (the
// request, the open archive, the output, the cipher and the decoder with its window) lives
// in one value that the caller owns and passes by reference. A context runs one extraction
// at a time; separate contexts are independent. Reusing a context keeps its 1 MB window,
// which is all zero between extractions; the password and keys are wiped after each one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

#include "archive/bit_input.h"
#include "archive/block_header.h"
#include "archive/crypt20.h"
#include "archive/extract_reason.h"
#include "archive/unpack20.h"

namespace rarextract {

constexpr std::size_t kMaxArchiveName = 255;

struct ExtractionContext {
    ExtractionContext() = default;
    ~ExtractionContext();
    ExtractionContext(const ExtractionContext&) = delete;
    ExtractionContext& operator=(const ExtractionContext&) = delete;

    char memberName[kMaxNameBytes + 1] = {};
    char archiveName[kMaxArchiveName + 1] = {};
    char password[kMaxPassword + 1] = {};  // zeroed when the extraction ends

    std::FILE* archive = nullptr;  // open only during an extraction
    std::int64_t archiveSize = 0;
    MemberOutput output;           // malloc'ed, the requested member's unpacked size
    std::uint32_t allocated = 0;   // size of the output buffer
    PackedInput packed;
    // The key and table the password gives, derived once for the members that use them:
    // they do not depend on the member. Wiped with the password.
    CipherState keys;
    bool keysReady = false;
    UnpackState unpack;
    std::uint8_t* window = nullptr;  // kWindowSize bytes, allocated by the first extraction
    std::uint8_t chunk[BitInput::kInputSize + kCipherBlock] = {};  // reads of stored members
};

// Extracts the first member whose name matches `memberName` (see namesMatch), decrypting
// with `password` (null or empty: none) and checking the CRC-32. On Ok `data` is a malloc'ed
// buffer owned by the caller and `size` its size; otherwise they are null and 0. The debug
// log gets the same entries as for extractMember.
ExtractReason extract(ExtractionContext& context, const char* memberName, const char* archiveName,
                      const char* password, unsigned char*& data, std::uint32_t& size);

// How a pass over every member ended.
struct PassEnd {
    ExtractReason archive = ExtractReason::Ok;  // the archive could not be read at all
    ChainEnd chain = ChainEnd::None;            // else how the block chain ended
    std::int64_t offset = 0;                    // the block where it broke off
    std::int64_t fileSize = 0;
    int members = 0;                            // file blocks met
};

// Extracts every member in file order in one pass over the archive (a solid archive's
// state carries from each member to the next) and tells `onMember` each one's result. The
// bytes are checked and dropped.
using MemberVisitor = std::function<void(const BlockHeader& block, ExtractReason reason)>;
PassEnd extractEach(ExtractionContext& context, const char* archiveName, const char* password,
                    const MemberVisitor& onMember);

}  // namespace rarextract
