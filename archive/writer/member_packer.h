// Packs the members of one archive in order: stored, or compressed with the version 2.0
// scheme at one of five efforts. In a solid archive every member continues the stream of
// the one before it (window, tables, remembered distances, predictor); otherwise each
// starts afresh. With the multimedia mode allowed, a member is sent through the predictor
// when that comes out smaller than LZ.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rarwriter {

struct PackOptions {
    unsigned method = 3;  // 0 stores, 1 to 5 compress with increasing effort
    bool solid = false;
    bool multimedia = false;
};

struct PackedMember {
    std::vector<std::uint8_t> data;
    std::uint8_t method = 0x30;  // 0x30 stored, 0x31 to 0x35 compressed
    bool solidMember = false;    // continues the previous member's stream
    unsigned audioChannels = 0;  // 0: LZ; else the multimedia mode with that many channels
    unsigned tables = 0;         // tables the stream sends
};

// Called with the bytes of the member done so far.
using PackProgress = std::function<void(std::size_t)>;

class MemberPacker {
public:
    explicit MemberPacker(const PackOptions& options);
    ~MemberPacker();
    MemberPacker(const MemberPacker&) = delete;
    MemberPacker& operator=(const MemberPacker&) = delete;

    // `cipherPadding`: the packed data will be padded and enciphered, so the stream's end
    // must not read as a table switch.
    PackedMember pack(const std::uint8_t* data, std::size_t size, bool cipherPadding,
                      const PackProgress& progress = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rarwriter
