// Where a scene file came from: y3d-import writes, inside the root chunk, a chunk of a tag
// the player's reader does not know (so it skips it) naming the source file and the options
// of the import, so that development mode can import the source again when it changes.
// Payload: the source path (relative to the scene file's folder, or absolute), a uint32
// count, then that many option arguments, each a zero-ended string.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace y3d {

constexpr std::uint16_t TAG_IMPORT_RECORD = 0x7F01;
// More arguments than this are no record y3d-import wrote.
constexpr std::uint32_t kMaxRecordArguments = 64;

struct ImportRecord {
    std::string source;
    std::vector<std::string> arguments;  // y3d-import's options, before SOURCE OUTPUT
};

// The record among the root chunk's direct sub-chunks; false when there is none (or it is
// damaged).
bool findImportRecord(const std::uint8_t* bytes, std::size_t size, ImportRecord& record);

}  // namespace y3d
