// Packs the members of one archive in order: stored, or compressed with the version 2.0
// scheme at one of five efforts. In a solid archive every member continues the stream of
// the one before it (window, tables, remembered distances, predictor); otherwise each
// starts afresh. With the multimedia mode allowed, a member is sent through the predictor
// when that comes out smaller than LZ.
//
// A member is packed either whole (pack) or in windows (begin, feed, end): then only the
// window and what is not yet parsed stay in memory, whatever the member's size, and the
// packed bytes leave as they are made. Both give the same bytes for the same input.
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

    // Packing in windows, always with LZ (the multimedia trial needs the whole member). Each
    // feed appends the packed bytes made so far to `out`; `end` appends the rest and returns
    // the member's description with empty data. A member whose packed data comes out no
    // smaller than its input is to be stored instead (non-solid archives only):
    // `shouldStore` tells, after `end`.
    void begin(bool cipherPadding);
    void feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
              const PackProgress& progress = {});
    PackedMember end(std::vector<std::uint8_t>& out);
    bool shouldStore(std::uint64_t size, std::uint64_t packedSize) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rarwriter
