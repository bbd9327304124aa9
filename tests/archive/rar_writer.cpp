/*
 * Builds an archive in memory as marker, main header, then members and raw blocks in index order,
 * and an optional end block. Each header grows in a buffer of its own, numbers lowest byte first.
 * A member's sizes and data CRC are worked out from its bytes unless the test states others, so a
 * field can contradict the data it describes.
 */
#include "tests/archive/rar_writer.h"

#include <cstdio>

#include "archive/crc32.h"
#include "archive/crypt20.h"

namespace rartest {
namespace {

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::uint32_t crcOf(const std::uint8_t* p, std::size_t n) {
    return ~rarextract::crc32(0xFFFFFFFFu, p, n);
}

Bytes encrypt(Bytes data, const std::string& password, std::uint8_t version) {
    rarextract::buildCrcTable();
    rarextract::CipherState cipher;
    rarextract::deriveKeys(cipher, password.c_str(), version);
    // The data is enciphered in blocks of 16 bytes, so it is filled up with zeros: 30 bytes become
    // 32. The computed packed size counts the filling, the unpacked size does not.
    data.resize((data.size() + 15) / 16 * 16, 0);
    for (std::size_t i = 0; i < data.size(); i += 16) rarextract::encipherBlock(cipher, data.data() + i);
    rarextract::wipeCipher(cipher);
    return data;
}

void appendMember(Bytes& out, const Member& m, const std::string& password) {
    bool encrypted = m.encrypted && !password.empty();
    Bytes payload = m.packed ? *m.packed : m.data;
    if (encrypted) payload = encrypt(payload, password, m.version);
    std::uint16_t flags = 0x8000 | m.extraFlags | (encrypted ? 0x0004 : 0);
    std::uint32_t headerSize = 32 + static_cast<std::uint32_t>(m.name.size() + m.afterName.size());
    Bytes h;
    // Room for the header CRC, which can only be filled in once the name is in place.
    put16(h, 0);
    h.push_back(0x74);
    put16(h, flags);
    put16(h, headerSize);
    put32(h, m.packedSize.value_or(static_cast<std::uint32_t>(payload.size())));
    put32(h, m.unpackedSize.value_or(static_cast<std::uint32_t>(m.data.size())));
    h.push_back(3);  // host system
    put32(h, m.crc.value_or(crcOf(m.data.data(), m.data.size())));
    put32(h, 0);
    h.push_back(m.version);
    h.push_back(m.method.value_or(m.packed ? 0x33 : 0x30));
    put16(h, static_cast<std::uint32_t>(m.name.size()));
    put32(h, 0x20);
    h.insert(h.end(), m.name.begin(), m.name.end());
    // The CRC runs from the type byte to the end of the name: 32 fixed bytes less the 2 of the CRC
    // field, plus the name. The bytes in afterName count in the header size but are appended after
    // this sum.
    std::uint32_t headerCrc = crcOf(h.data() + 2, 30 + m.name.size()) & 0xFFFF;
    if (m.breakHeaderCrc) headerCrc ^= 0x5A5A;
    h[0] = headerCrc & 0xFF;
    h[1] = headerCrc >> 8;
    h.insert(h.end(), m.afterName.begin(), m.afterName.end());
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

void appendRaw(Bytes& out, const RawBlock& r) {
    Bytes h;
    put16(h, 0);
    h.push_back(r.type);
    put16(h, r.flags | (r.data.empty() ? 0 : 0x8000));
    // Blocks with data carry its size where file headers carry the packed size.
    put16(h, 7 + (r.data.empty() ? 0 : 4) + static_cast<std::uint32_t>(r.body.size()));
    // The size field adds 4 to the header: a body of 15 bytes with data gives 7 + 4 + 15 = 26.
    if (!r.data.empty()) put32(h, static_cast<std::uint32_t>(r.data.size()));
    h.insert(h.end(), r.body.begin(), r.body.end());
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), r.data.begin(), r.data.end());
}

}  // namespace

Bytes writeArchive(const Archive& a) {
    Bytes out;
    if (a.alternativeMarker) out = bytesOf("Talvor!");
    else out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    Bytes main;
    put16(main, 0);
    main.push_back(0x73);
    put16(main, a.solid ? 0x0008 : 0);
    put16(main, 13 + static_cast<std::uint32_t>(a.mainHeaderExtra.size()));
    put16(main, 0);
    put32(main, 0);
    main.insert(main.end(), a.mainHeaderExtra.begin(), a.mainHeaderExtra.end());
    out.insert(out.end(), main.begin(), main.end());
    // One round more than there are members, so that raw blocks with the index members.size()
    // still land behind the last one.
    for (std::size_t i = 0; i <= a.members.size(); ++i) {
        for (const auto& [before, raw] : a.rawBlocks)
            if (before == i) appendRaw(out, raw);
        if (i < a.members.size()) appendMember(out, a.members[i], a.password);
    }
    if (a.endBlock) appendRaw(out, RawBlock{0x7B, 0x4000, {}, {}});
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that it also happens after a failed write, and its own result counts
    // because buffered bytes may only be written out here.
    return std::fclose(f) == 0 && ok;
}

bool writeArchiveFile(const std::string& path, const Archive& archive) {
    return writeFile(path, writeArchive(archive));
}

Bytes storedArchive(const std::vector<std::pair<std::string, Bytes>>& files,
                    const std::string& password) {
    Archive a;
    a.password = password;
    for (const auto& [name, data] : files) {
        Member m;
        m.name = name;
        m.data = data;
        m.encrypted = !password.empty();
        a.members.push_back(m);
    }
    return writeArchive(a);
}

}  // namespace rartest
