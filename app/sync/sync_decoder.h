// The editor's side of one connection as the player reads it: bytes in whatever pieces the
// socket gives them, cut into commands, each applied once it is whole. Keys go to the tracks
// the connection asked for (in the order asked); rows, pauses and saves become events.
//
// Checked here: a track number never asked for, an interpolation above 3, a value that is
// not a finite number, a pause flag other than 0 or 1, an unknown command, and a new key
// when all tracks together hold the cap (a key that replaces one still goes). Each fails
// decode() with the reason; what came before it stays applied. The buffer holds less than one command between reads.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/sync/sync_track.h"

// What the editor asked for during one poll (the last row and pause flag when several).
struct SyncEvents {
    bool row = false;
    std::uint32_t rowValue = 0;
    bool pause = false;
    bool paused = false;
    bool save = false;
    bool connected = false;  // a new connection was greeted
};

class SyncDecoder {
public:
    static constexpr std::size_t kMaxKeys = 1u << 22;  // over all tracks

    explicit SyncDecoder(std::size_t maxKeys = kMaxKeys) : maxKeys_(maxKeys) {}

    // A new connection: no track asked for, nothing buffered (the keys and their count stay).
    void reset();
    // The connection's next track number is `track`'s: its keys go, the editor's follow.
    // The track must stay where it is for as long as the connection lasts.
    void asked(SyncTrack& track);
    std::size_t askedCount() const { return wire_.size(); }

    // Room for the next read, after the undecoded rest moved to the front; then received().
    std::span<unsigned char> space();
    void received(std::size_t bytes);
    // Bytes received and not yet decoded (the greeting reads them), and taking some.
    std::span<const unsigned char> unread() const { return {in_.data() + begin_, end_ - begin_}; }
    void take(std::size_t bytes) { begin_ += bytes; }

    // Applies every whole command received; false, with the reason, at a bad one.
    bool decode(SyncEvents& events, std::string& problem);
    // Keys over every track this decoder filled (kept through reset()).
    std::size_t keyCount() const { return keyCount_; }

private:
    std::size_t maxKeys_;
    std::vector<SyncTrack*> wire_;  // the connection's track numbers
    std::size_t keyCount_ = 0;
    std::array<unsigned char, 1 << 16> in_{};
    std::size_t begin_ = 0, end_ = 0;
};
