// Test support: writes small archives of the version 2.x layout, with stored members that
// may be encrypted, and with hand-made blocks for damaged or unusual archives. Packed data
// for compressed members comes from rar_stream.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rartest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Member {
    std::string name;
    Bytes data;  // the unpacked bytes; the CRC and sizes are computed from them
    // Stored members: enciphered with the archive's password when set.
    bool encrypted = false;

    // Compressed members: the packed data as it goes into the archive (method then 0x33
    // unless set). Encrypted compressed members are enciphered in whole blocks.
    std::optional<Bytes> packed;
    std::optional<std::uint8_t> method;
    std::uint8_t version = 20;
    std::uint16_t extraFlags = 0;         // e.g. 0x0010 for a solid member
    Bytes afterName;                       // header fields after the name (comments ...)
    std::optional<std::uint32_t> crc;      // overrides of the computed values
    std::optional<std::uint32_t> unpackedSize;
    std::optional<std::uint32_t> packedSize;
    bool breakHeaderCrc = false;
};

struct RawBlock {
    std::uint8_t type;
    std::uint16_t flags = 0;
    Bytes body;  // header bytes after the first 7 (and after the data size, when there is data)
    Bytes data;  // appended after the header; flag 0x8000 and the size are set when present
};

struct Archive {
    bool solid = false;
    bool alternativeMarker = false;
    std::string password;
    Bytes mainHeaderExtra;  // bytes after the 13-byte main header (an archive comment ...)
    // Blocks in order: members and raw blocks, as the index lists say.
    std::vector<Member> members;
    std::vector<std::pair<std::size_t, RawBlock>> rawBlocks;  // inserted before members[i]
    bool endBlock = true;
};

Bytes writeArchive(const Archive& archive);
bool writeArchiveFile(const std::string& path, const Archive& archive);

// The usual case: stored members, encrypted when a password is given.
Bytes storedArchive(const std::vector<std::pair<std::string, Bytes>>& files,
                    const std::string& password = "");

bool writeFile(const std::string& path, const Bytes& bytes);

}  // namespace rartest
