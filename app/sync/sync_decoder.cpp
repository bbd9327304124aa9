/*
 * Cuts the editor's byte stream into commands and applies them to the tracks of one connection.
 * Bytes enter through space() and received(); decode() then finds each command's size from its
 * first byte and runs it once all of it is there. begin_ and end_ bound the undecoded bytes in
 * in_, and wire_ turns the editor's track numbers into tracks in the order of the asked() calls.
 * keyCount_ follows the changes made here, so keys must not be altered behind the decoder's back.
 */
#include "app/sync/sync_decoder.h"

#include <cmath>
#include <cstring>

#include "app/sync/sync_commands.h"

namespace {

// Bytes in a command from the editor, its byte included; 0 for one the editor never sends.
std::size_t commandSize(unsigned char command) {
    switch (command) {
        // 1 command byte, 4 of track number, 4 of row, 4 of value and 1 of interpolation make 14;
        // a delete stops after the row, at 9.
        case sync_command::SET_KEY: return 14;
        case sync_command::DELETE_KEY: return 9;
        case sync_command::SET_ROW: return 5;
        case sync_command::PAUSE: return 2;
        case sync_command::SAVE_TRACKS: return 1;
        default: return 0;
    }
}

// Big-endian: 00 00 01 02 gives 258. The casts come before the shifts because a byte promoted to
// int could overflow at << 24.
std::uint32_t u32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

void SyncDecoder::reset() {
    wire_.clear();
    begin_ = end_ = 0;
}

void SyncDecoder::asked(SyncTrack& track) {
    // Must precede clear(), which would leave a size of 0 to subtract.
    keyCount_ -= track.keys().size();
    track.clear();
    wire_.push_back(&track);
}

std::span<unsigned char> SyncDecoder::space() {
    if (begin_ > 0) {
        std::memmove(in_.data(), in_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    return {in_.data() + end_, in_.size() - end_};
}

void SyncDecoder::received(std::size_t bytes) { end_ += bytes; }

bool SyncDecoder::decode(SyncEvents& events, std::string& problem) {
    using namespace sync_command;
    while (begin_ < end_) {
        const unsigned char* p = in_.data() + begin_;
        const std::size_t size = commandSize(p[0]);
        if (size == 0) return problem = "unknown command " + std::to_string(p[0]), false;
        if (end_ - begin_ < size) break;  // the rest comes later
        switch (p[0]) {
            case SET_KEY:
            case DELETE_KEY: {
                const std::uint32_t number = u32(p + 1);
                if (number >= wire_.size())
                    return problem = "a key for track " + std::to_string(number) + ", which was never asked for", false;
                SyncTrack& t = *wire_[number];
                const std::size_t before = t.keys().size();
                if (p[0] == DELETE_KEY) {
                    t.deleteKey(u32(p + 5));
                } else {
                    float value;
                    const std::uint32_t bits = u32(p + 9);
                    std::memcpy(&value, &bits, sizeof value);
                    if (!std::isfinite(value)) return problem = "a key value that is not a finite number", false;
                    if (p[13] > SYNC_RAMP) return problem = "interpolation " + std::to_string(p[13]), false;
                    const std::uint32_t row = u32(p + 5);
                    // A key that replaces one does not add to the count.
                    if (keyCount_ >= maxKeys_ && !t.holds(row)) return problem = "more keys than the player keeps", false;
                    t.setKey({row, value, p[13]});
                }
                // Adds 1 for a new key, takes 1 for a deleted one and changes nothing for a
                // replaced key or a delete on a row without one.
                keyCount_ = keyCount_ - before + t.keys().size();
                break;
            }
            case SET_ROW:
                events.row = true;
                events.rowValue = u32(p + 1);
                break;
            case PAUSE:
                if (p[1] > 1) return problem = "pause flag " + std::to_string(p[1]), false;
                events.pause = true;
                events.paused = p[1] == 1;
                break;
            case SAVE_TRACKS: events.save = true; break;
        }
        begin_ += size;
    }
    return true;
}
