// What the editor sends, in any read splits, against a plain model of the protocol read
// over the whole stream at once: the decoder keeps the same keys, gives the same last row,
// pause and save, and fails at the same command with a reason, whatever the splits. The
// keys stay sorted, finite and within the cap.
//
// Input: byte 0 the number of tracks asked for (0 to 7), byte 1 a seed for the read
// splits, then the editor's bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/sync/sync_decoder.h"

namespace {

constexpr std::size_t kCap = 48;  // a small cap, so that inputs reach it

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct ModelKey {
    float value;
    std::uint8_t interpolation;
};

struct Model {
    std::vector<std::map<std::uint32_t, ModelKey>> tracks;
    SyncEvents events;
    bool failed = false;
    std::size_t keys = 0;
};

// The protocol read straight from its description, over every byte at once.
Model model(const std::uint8_t* data, std::size_t size, std::size_t trackCount) {
    Model m;
    m.tracks.resize(trackCount);
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t c = data[at];
        const std::size_t need = c == 0 ? 14 : c == 1 ? 9 : c == 3 ? 5 : c == 4 ? 2 : c == 5 ? 1 : 0;
        if (need == 0) return m.failed = true, m;
        if (size - at < need) break;
        const std::uint8_t* p = data + at;
        if (c <= 1) {
            const std::uint32_t track = be32(p + 1);
            if (track >= trackCount) return m.failed = true, m;
            auto& t = m.tracks[track];
            if (c == 1) {
                m.keys -= t.erase(be32(p + 5));
            } else {
                const std::uint32_t bits = be32(p + 9);
                float value;
                std::memcpy(&value, &bits, 4);
                const bool replaces = t.count(be32(p + 5)) == 1;
                if (!std::isfinite(value) || p[13] > 3 || (m.keys >= kCap && !replaces)) return m.failed = true, m;
                t[be32(p + 5)] = {value, p[13]};
                if (!replaces) ++m.keys;
            }
        } else if (c == 3) {
            m.events.row = true;
            m.events.rowValue = be32(p + 1);
        } else if (c == 4) {
            if (p[1] > 1) return m.failed = true, m;
            m.events.pause = true;
            m.events.paused = p[1] == 1;
        } else {
            m.events.save = true;
        }
        at += need;
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t trackCount = data[0] % 8;
    std::uint32_t split = data[1] * 2654435761u + 1;
    data += 2;
    size -= 2;

    std::vector<SyncTrack> tracks(trackCount);
    SyncDecoder decoder(kCap);
    for (SyncTrack& t : tracks) decoder.asked(t);
    SyncEvents events, last;
    bool failed = false;
    for (std::size_t at = 0; at < size && !failed;) {
        split = split * 1103515245u + 12345u;
        const std::span<unsigned char> room = decoder.space();
        check(!room.empty(), "no room after a decode");
        std::size_t piece = std::min<std::size_t>({std::size_t(split >> 16) % 23 + 1, size - at, room.size()});
        std::memcpy(room.data(), data + at, piece);
        decoder.received(piece);
        at += piece;
        std::string problem;
        events = SyncEvents{};
        failed = !decoder.decode(events, problem);
        check(!failed || !problem.empty(), "a failure without a reason");
        check(decoder.unread().size() < 14 || failed, "a whole command left undecoded");
        // Events of all reads, the last of each kind.
        if (events.row) last.row = true, last.rowValue = events.rowValue;
        if (events.pause) last.pause = true, last.paused = events.paused;
        if (events.save) last.save = true;
    }

    const Model m = model(data, size, trackCount);
    check(failed == m.failed, "fails where the protocol does not, or the other way round");
    check(last.row == m.events.row && last.rowValue == m.events.rowValue, "another row");
    check(last.pause == m.events.pause && last.paused == m.events.paused, "another pause");
    check(last.save == m.events.save, "another save");
    std::size_t keys = 0;
    for (std::size_t i = 0; i < trackCount; ++i) {
        const auto& got = tracks[i].keys();
        check(got.size() == m.tracks[i].size(), "another number of keys");
        auto want = m.tracks[i].begin();
        for (const SyncKey& k : got) {
            check(k.row == want->first && k.value == want->second.value &&
                      k.interpolation == want->second.interpolation, "another key");
            ++want;
        }
        keys += got.size();
    }
    check(keys == decoder.keyCount() && keys <= kCap, "key count off or over the cap");
    return 0;
}
