/*
 * Finds its way through an archive by its headers: marker and main header first, then block after
 * block by the sizes each header declares. readBlock decodes what lies at the file's current
 * position, and BlockChain turns its result into either a block or a recorded reason for stopping.
 * The file position is the shared state, so callers alternate read and advance, and once a walk
 * has ended both keep returning false.
 */
#include "archive/block_header.h"

#include <cstring>

#include "archive/crc32.h"

namespace rarextract {
namespace {

constexpr std::uint8_t kRarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::uint8_t kAltMarker[7] = {'T', 'a', 'l', 'v', 'o', 'r', '!'};
constexpr std::uint8_t kOldMarker[4] = {0x52, 0x45, 0x7E, 0x5E};

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Needs all kFixedHeaderSize bytes of h; fields are put together byte by byte, so alignment does
// not matter.
void parseFixed(const std::uint8_t* h, BlockHeader& b) {
    b.headerCrc = le16(h);
    b.type = h[2];
    b.flags = le16(h + 3);
    b.headerSize = le16(h + 5);
    b.packedSize = le32(h + 7);
    b.unpackedSize = le32(h + 11);
    b.hostSystem = h[15];
    b.fileCrc = le32(h + 16);
    b.fileTime = le32(h + 20);
    b.unpackVersion = h[24];
    b.method = h[25];
    b.nameSize = le16(h + 26);
    b.attributes = le32(h + 28);
}

}  // namespace

bool seekTo(std::FILE* f, std::int64_t position) {
    if (position < 0) return false;
    // Reads in archive order mostly find the file where they want it; a seek would cost a
    // system call and the read buffer.
    if (!std::feof(f) && ftello(f) == position) return true;
    // Also reached at the right position when the end-of-file flag is set, because a successful
    // fseeko clears it.
    return fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0;
}

// Leaves the file where it was; a size that cannot be found comes back as 0.
std::int64_t fileSize(std::FILE* f) {
    off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return 0;
    off_t size = ftello(f);
    fseeko(f, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

MarkerResult readMarker(std::FILE* f, MainHeader& header) {
    std::uint8_t marker[7];
    if (std::fread(marker, 1, 7, f) != 7) return MarkerResult::Short;
    if (std::memcmp(marker, kRarMarker, 7) == 0 || std::memcmp(marker, kAltMarker, 7) == 0) {
        std::uint8_t h[13];
        if (std::fread(h, 1, 13, f) != 13) return MarkerResult::Short;
        header.flags = le16(h + 3);
        header.headerSize = le16(h + 5);
        return MarkerResult::Ok;
    }
    if (std::memcmp(marker, kOldMarker, 4) == 0) return MarkerResult::OldFormat;
    return MarkerResult::Unknown;
}

void skipMainHeader(std::FILE* f, const MainHeader& header) {
    // A header size below 13 would step backwards; the blocks then start right here.
    if (header.headerSize > 13) fseeko(f, header.headerSize - 13, SEEK_CUR);
}

bool readBlock(std::FILE* f, BlockHeader& block, std::size_t& bytesRead) {
    block = BlockHeader{};
    bytesRead = 0;
    block.start = ftello(f);
    if (block.start < 0) return false;
    std::uint8_t h[kFixedHeaderSize] = {};
    bytesRead = std::fread(h, 1, kFixedHeaderSize, f);
    if (bytesRead == 0) return false;
    parseFixed(h, block);
    // The size field itself ends at byte 7. With a size of 0 and no data, next() would equal start
    // and the walk would never move on.
    if (block.headerSize < 7) return false;
    if (block.type != kFileBlock) return true;

    // The name buffer has one more byte for the terminator. A nameSize of 300 reads 259 bytes, so
    // the next block must be found through next(), not from where reading stopped.
    unsigned wanted = block.nameSize < kMaxNameBytes ? block.nameSize : kMaxNameBytes;
    unsigned nameBytes = static_cast<unsigned>(std::fread(block.name, 1, wanted, f));
    if (bytesRead < kFixedHeaderSize || nameBytes < wanted) bytesRead = 0;
    block.name[nameBytes] = 0;
    // Starts at byte 2 because the first two hold the checksum, which keeps the low 16 bits of the
    // complemented CRC.
    std::uint32_t crc = crc32(0xFFFFFFFFu, h + 2, kFixedHeaderSize - 2);
    crc = crc32(crc, block.name, nameBytes);
    block.headerCrcMatches = ((~crc) & 0xFFFF) == block.headerCrc;
    return true;
}

bool BlockChain::stop(ChainEnd end, std::int64_t offset) {
    end_ = end;
    endOffset_ = offset;
    return false;
}

bool BlockChain::read(BlockHeader& block) {
    if (end_ != ChainEnd::None) return false;
    std::size_t got = 0;
    bool read = readBlock(file_, block, got);
    // Seven bytes suffice for a block without a name, since a short one may end the file; a file
    // block cut short reports 0 and goes on to the damaged case.
    if (read && got >= 7) return true;
    // Nothing read exactly at the end of the file is the one clean end; a main header that
    // reaches past the end leaves the first block beyond it.
    if (!read && got == 0 && block.start == fileSize_) return stop(ChainEnd::EndOfFile, block.start);
    return stop(ChainEnd::DamagedHeader, block.start);
}

bool BlockChain::readFileBlock(BlockHeader& block) {
    while (read(block)) {
        if (block.type == kFileBlock || block.type == kSubBlock) return true;
        if (!advance(block)) return false;
    }
    return false;
}

bool BlockChain::advance(const BlockHeader& block) {
    if (end_ != ChainEnd::None) return false;
    // Header before data, so that each gets its own reason. In a file of 100 bytes, a block at 90
    // with header size 20 is a damaged header; with size 10 and 5 data bytes it is data past the
    // end.
    if (block.dataStart() > fileSize_) return stop(ChainEnd::DamagedHeader, block.start);
    if (block.next() > fileSize_) return stop(ChainEnd::DataPastEnd, block.start);
    if (!seekTo(file_, block.next())) return stop(ChainEnd::DamagedHeader, block.start);
    return true;
}

}  // namespace rarextract
