/*
 * Builds the opening bytes and the file headers as byte vectors for the caller to write out. Both
 * builders append their fields low byte first behind a zero CRC placeholder and seal the header as
 * the last step, since the checksum covers every byte after its own field. Times are packed
 * separately and reach a header through its entry.
 */
#include "archive/writer/header_writer.h"

#include "archive/block_header.h"
#include "archive/crc32.h"

namespace rarwriter {
namespace {

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The low 16 bits of the complemented CRC-32 of everything after the CRC field.
void sealHeader(std::vector<std::uint8_t>& h, std::size_t start) {
    rarextract::buildCrcTable();
    std::uint32_t crc = ~rarextract::crc32(0xFFFFFFFFu, h.data() + start + 2, h.size() - start - 2);
    h[start] = static_cast<std::uint8_t>(crc);
    h[start + 1] = static_cast<std::uint8_t>(crc >> 8);
}

}  // namespace

std::vector<std::uint8_t> archiveStart(bool solid) {
    std::vector<std::uint8_t> h = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    // Sealing starts behind the 7 marker bytes, which no CRC covers.
    std::size_t start = h.size();
    put16(h, 0);
    h.push_back(0x73);
    put16(h, solid ? rarextract::kArchiveSolid : 0);
    // The header's own size: 2 + 1 + 2 + 2 + 2 + 4 bytes, with the CRC field and without the
    // marker.
    put16(h, 13);
    put16(h, 0);
    put32(h, 0);
    sealHeader(h, start);
    return h;
}

std::vector<std::uint8_t> fileHeader(const FileEntry& e) {
    using namespace rarextract;
    std::uint16_t flags = kFlagHasData | kDictionary1M;
    if (e.encrypted) flags |= kFlagEncrypted;
    if (e.solidMember) flags |= kFlagSolidMember;
    std::vector<std::uint8_t> h;
    put16(h, 0);
    h.push_back(kFileBlock);
    put16(h, flags);
    put16(h, static_cast<std::uint32_t>(kFixedHeaderSize + e.name.size()));
    put32(h, e.packedSize);
    put32(h, e.unpackedSize);
    h.push_back(kHostWin32);
    put32(h, e.crc);
    put32(h, e.dosTime);
    h.push_back(kUnpackVersion);
    h.push_back(e.method);
    put16(h, static_cast<std::uint32_t>(e.name.size()));
    put32(h, kAttributeArchive);
    h.insert(h.end(), e.name.begin(), e.name.end());
    sealHeader(h, 0);
    return h;
}

std::uint32_t dosTime(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    const bool local = localtime_s(&tm, &t) == 0;
#else
    const bool local = localtime_r(&t, &tm) != nullptr;
#endif
    if (!local || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
    // Seven bits hold the year, so 2107 is the last one; later years are stored as 2107.
    std::uint32_t years = tm.tm_year - 80 > 127 ? 127 : tm.tm_year - 80;
    // 2024-03-05 14:30:10 gives the date 44 << 9 | 3 << 5 | 5 = 22629 and the time 14 << 11 | 30
    // << 5 | 5 = 29637.
    std::uint32_t date = (years << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday;
    std::uint32_t time = (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2);
    return (date << 16) | time;
}

}  // namespace rarwriter
