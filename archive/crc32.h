// CRC-32 of the reflected polynomial 0xEDB88320, as the archive format uses it for members,
// headers and the cipher's key schedule.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rarextract {

// The per-byte table; the cipher reads it directly. Filled by buildCrcTable.
extern std::uint32_t crcTable[256];

void buildCrcTable();

// value = table[(value ^ byte) & 0xFF] ^ (value >> 8) over every byte. Callers start with
// 0xFFFFFFFF and complement the result. Uses carry-less multiplication where the processor
// has it, else 16-byte table steps (crc32Slicing); both give the result of the byte loop
// (crc32Bytewise), which stays as the plain reference.
std::uint32_t crc32(std::uint32_t initial, const void* bytes, std::size_t count);
std::uint32_t crc32Slicing(std::uint32_t initial, const void* bytes, std::size_t count);
std::uint32_t crc32Bytewise(std::uint32_t initial, const void* bytes, std::size_t count);

}  // namespace rarextract
