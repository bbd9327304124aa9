// The marker, the main header and the file headers of a version 2.0 archive, with their
// header CRCs, laid out as the reader reads them.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace rarwriter {

constexpr std::uint8_t kHostWin32 = 2;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint16_t kDictionary1M = 0x0080;  // the window size bits of the file flags
constexpr std::uint8_t kUnpackVersion = 20;

struct FileEntry {
    std::string name;  // back slashes between folders
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::uint32_t crc = 0;
    std::uint32_t dosTime = 0;
    std::uint8_t method = 0x30;
    bool encrypted = false;
    bool solidMember = false;
};

// Marker and main header.
std::vector<std::uint8_t> archiveStart(bool solid);

std::vector<std::uint8_t> fileHeader(const FileEntry& entry);

// A file time in the packed date-and-time form of the headers (local time, 2-second steps,
// years from 1980).
std::uint32_t dosTime(std::time_t t);

}  // namespace rarwriter
