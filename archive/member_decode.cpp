#include "archive/member_decode.h"

#include <cstdlib>
#include <cstring>

#include "archive/crc32.h"
#include "archive/debug_log.h"

namespace rarextract {
namespace {

// Bits per packed byte times the longest match: no stream can expand further. The slack
// covers the zero bits the input makes up past the end of damaged data.
constexpr std::uint64_t kMaxExpansion = 8 * 260;
constexpr std::uint64_t kExpansionSlack = 32;

// Refuses, before allocating, an unpacked size that the member's packed data cannot make.
bool sizePlausible(const ExtractionContext& c, const BlockHeader& b) {
    std::int64_t inArchive = c.archiveSize - b.dataStart();
    std::uint64_t available = inArchive < 0 ? 0 : static_cast<std::uint64_t>(inArchive);
    if (available > b.packedSize) available = b.packedSize;
    std::uint64_t limit = b.method == kMethodStored ? available
                                                    : (available + kExpansionSlack) * kMaxExpansion;
    if (b.unpackedSize <= limit) return true;
    RAR_LOGF("Error - member of %u Bytes can't come from %llu Bytes of packed data!",
             b.unpackedSize, static_cast<unsigned long long>(available));
    return false;
}

ExtractReason allocateOutput(ExtractionContext& c, const BlockHeader& b) {
    if (!sizePlausible(c, b)) return ExtractReason::ImplausibleSize;
    // One spare byte so that an empty member still gets a real block.
    c.output.data = static_cast<unsigned char*>(std::malloc(std::size_t{b.unpackedSize} + 1));
    c.output.size = 0;
    c.output.limit = b.unpackedSize;
    if (!c.output.data) {
        RAR_LOG("can't allocate memory for the file decompression");
        return ExtractReason::OutOfMemory;
    }
    c.allocated = b.unpackedSize;
    return ExtractReason::Ok;
}

void readStored(ExtractionContext& c, const BlockHeader& b) {
    std::uint32_t want = b.packedSize < b.unpackedSize ? b.packedSize : b.unpackedSize;
    std::uint64_t toRead = want;
    // Encrypted data is read in whole blocks; the format pads it to a multiple of 16.
    if (c.packed.cipher.version) toRead = (toRead + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
    for (std::uint64_t done = 0; done < toRead;) {
        std::uint64_t n = toRead - done < BitInput::kInputSize ? toRead - done : BitInput::kInputSize;
        std::size_t got = readPacked(c.packed, c.chunk, static_cast<std::size_t>(n));
        if (got == 0) break;
        done += got;
        std::uint32_t room = want - c.output.size;
        std::uint32_t take = got < room ? static_cast<std::uint32_t>(got) : room;
        std::memcpy(c.output.data + c.output.size, c.chunk, take);
        c.output.size += take;
    }
}

ExtractReason checkMember(const ExtractionContext& c, const BlockHeader& b, DecodeResult decoded) {
    // A short output cannot match: its missing bytes were never produced.
    bool complete = c.output.size == b.unpackedSize;
    if (complete && ~crc32(0xFFFFFFFFu, c.output.data, b.unpackedSize) == b.fileCrc) return ExtractReason::Ok;
    RAR_LOG("CRC32 error - file couldn't be decompressed correctly!");
    if (b.flags & kFlagEncrypted) return c.password[0] ? ExtractReason::WrongPassword : ExtractReason::NoPassword;
    if (decoded == DecodeResult::Overrun) return ExtractReason::Overrun;
    return complete ? ExtractReason::CrcMismatch : ExtractReason::DataCutShort;
}

void useKeys(ExtractionContext& c, int version) {
    if (!c.keysReady) deriveKeys(c.keys, c.password, version);
    c.keysReady = true;
    c.packed.cipher = c.keys;
    c.packed.cipher.version = version;
}

// Decodes or reads one member; its bytes go to the output when `wanted`.
ExtractReason processMember(ExtractionContext& c, const BlockHeader& b, bool wanted) {
    if (b.unpackVersion < 13 || b.unpackVersion > 20) {
        RAR_LOG("unknown compression method");
        return ExtractReason::UnknownMethod;
    }
    if (c.password[0] && (b.flags & kFlagEncrypted)) useKeys(c, b.unpackVersion);
    else clearDecryption(c.packed.cipher);
    c.packed.file = c.archive;
    c.packed.remaining = b.packedSize;
    if (!seekTo(c.archive, b.dataStart())) return ExtractReason::DamagedHeader;
    DecodeResult decoded = DecodeResult::Complete;
    if (b.method == kMethodStored) {
        if (wanted) readStored(c, b);
    } else {
        c.unpack.solid = (b.flags & kFlagSolidMember) != 0;
        c.unpack.remaining = b.unpackedSize;
        decoded = unpackMember(c.unpack, c.packed, wanted ? &c.output : nullptr);
    }
    return wanted ? checkMember(c, b, decoded) : ExtractReason::Ok;
}

}  // namespace

ExtractReason handleBlock(ExtractionContext& c, const BlockHeader& block, bool wanted, bool solid) {
    if (block.type == kSubBlock) {
        RAR_LOG("Sorry, sub-headers not supported.");
        return ExtractReason::SubBlock;
    }
    if (!block.headerCrcMatches) noteBrokenHeader();
    if (wanted) {
        ExtractReason allocation = allocateOutput(c, block);
        if (allocation != ExtractReason::Ok) {
            if (solid) processMember(c, block, false);
            return allocation;
        }
    }
    if (solid || wanted) return processMember(c, block, wanted);
    return ExtractReason::Ok;
}

void noteBrokenHeader() { RAR_LOG("file header broken"); }

void forgetKeys(ExtractionContext& c) {
    wipeCipher(c.keys);
    c.keysReady = false;
}

void dropOutput(ExtractionContext& c) {
    std::free(c.output.data);
    c.output = MemberOutput{};
    c.allocated = 0;
}

}  // namespace rarextract
