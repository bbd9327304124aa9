// Reading the archive's marker, main header and block headers. Every block's first 32
// bytes are read in the layout of a file header; only file blocks carry a name.
#pragma once
#include <cstdint>
#include <cstdio>

namespace rarextract {

constexpr std::uint8_t kFileBlock = 0x74;
constexpr std::uint8_t kSubBlock = 0x77;
constexpr std::uint16_t kFlagHasData = 0x8000;
constexpr std::uint16_t kFlagEncrypted = 0x0004;
constexpr std::uint16_t kFlagSolidMember = 0x0010;
constexpr std::uint16_t kFlagComment = 0x0008;
constexpr std::uint16_t kArchiveSolid = 0x0008;
constexpr std::uint8_t kMethodStored = 0x30;
constexpr unsigned kMaxNameBytes = 259;
constexpr unsigned kFixedHeaderSize = 32;

enum class MarkerResult { Ok, Short, OldFormat, Unknown };

struct MainHeader {
    std::uint16_t flags = 0;
    std::uint16_t headerSize = 0;
};

struct BlockHeader {
    std::int64_t start = 0;
    std::uint16_t headerCrc = 0;
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
    std::uint16_t headerSize = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::uint8_t hostSystem = 0;
    std::uint32_t fileCrc = 0;
    std::uint32_t fileTime = 0;
    std::uint8_t unpackVersion = 0;
    std::uint8_t method = 0;
    std::uint16_t nameSize = 0;
    std::uint32_t attributes = 0;
    char name[kMaxNameBytes + 1] = {};
    bool headerCrcMatches = true;

    std::int64_t dataStart() const { return start + headerSize; }
    std::int64_t next() const { return dataStart() + ((flags & kFlagHasData) ? packedSize : 0); }
    // True when the stored name did not fit the name buffer.
    bool nameTruncated() const { return nameSize > kMaxNameBytes; }
};

// Reads the 7-byte marker and, when it is one of the two accepted forms, the 13-byte main
// header; leaves the file after those 13 bytes.
MarkerResult readMarker(std::FILE* f, MainHeader& header);

// Moves past the rest of the main header.
void skipMainHeader(std::FILE* f, const MainHeader& header);

// Reads the block at the current position. False at the end of the archive or when the
// chain is broken (header size below 7). A file block's name is read and its header CRC
// checked; the file is left after the bytes read. `bytesRead` tells how much of the fixed
// part was there (missing bytes read as zero); it is 0 for a file block whose fixed part or
// name is cut short.
bool readBlock(std::FILE* f, BlockHeader& block, std::size_t& bytesRead);

// How a walk over the blocks ended.
enum class ChainEnd {
    None,           // still walking
    EndOfFile,      // the last block ended exactly at the end of the file
    DamagedHeader,  // a header that cannot be read: cut short, size below 7, or past the end
    DataPastEnd,    // a block's packed data runs past the end of the file
};

// The blocks of an archive one after the other, from the position after the main header.
// Every way the walk can end is told apart, so that a damaged archive is not taken for a
// short one.
class BlockChain {
public:
    BlockChain(std::FILE* f, std::int64_t fileSize) : file_(f), fileSize_(fileSize) {}

    // Reads the block at the current position; false when the walk has ended (see end()).
    bool read(BlockHeader& block);
    // Like read, but skips blocks other than file blocks and sub-blocks.
    bool readFileBlock(BlockHeader& block);
    // Moves to the block after `block`; false when that lies past the end of the file.
    bool advance(const BlockHeader& block);

    ChainEnd end() const { return end_; }
    // Where the walk ended: the start of the damaged header or of the block whose data
    // runs past the end.
    std::int64_t endOffset() const { return endOffset_; }
    std::int64_t fileSize() const { return fileSize_; }

private:
    bool stop(ChainEnd end, std::int64_t offset);

    std::FILE* file_;
    std::int64_t fileSize_;
    ChainEnd end_ = ChainEnd::None;
    std::int64_t endOffset_ = 0;
};

bool seekTo(std::FILE* f, std::int64_t position);
std::int64_t fileSize(std::FILE* f);

}  // namespace rarextract
