// The player's side of a sync editor's connection: connects (and reconnects every second
// while there is no editor), greets, asks for every track the show offers, keeps the keys
// the editor sends and reports its row, pause and save commands. Nothing here waits: poll()
// once a frame does what the socket allows. The keys outlive the connection: a lost editor
// leaves them as they were until the next connection, which asks for every track again and
// takes the editor's keys for each.
//
// Everything the editor sends is checked: a track number the player never asked for, an
// interpolation above 3, a value that is not a finite number, a pause flag other than 0 or
// 1, an unknown command, or more keys than the player keeps closes the connection with the
// reason in message(); the keys stay as they are.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/sync/sync_decoder.h"
#include "app/sync/sync_track.h"
#include "platform/net/tcp_socket.h"

class SyncSession {
public:
    static constexpr std::uint16_t kDefaultPort = 1338;
    static constexpr double kRetrySeconds = 1.0;
    // A connection or greeting that takes longer is given up (and tried again).
    static constexpr double kGreetingSeconds = 3.0;
    static constexpr std::size_t kMaxNameLength = 1024;
    static constexpr std::size_t kMaxTracks = 16384;
    static constexpr std::size_t kMaxKeys = SyncDecoder::kMaxKeys;  // over all tracks
    static constexpr std::size_t kMaxPending = 8u << 20;  // unsent bytes before the editor counts as gone

    enum class Link { Off, Waiting, Connecting, Greeting, Connected };

    SyncSession();
    // "HOST:PORT" (see resolveAddress; the port defaults to 1338). False, with the reason
    // in message(), when it does not resolve.
    bool open(const std::string& hostAndPort);
    void close();

    // The session's number of the track `name`, asking the editor for it when it is new
    // (names are kept for the session's life, so a reloaded show finds its keys again). A
    // name over kMaxNameLength bytes, or a track past kMaxTracks, is not offered: -1.
    long addTrack(std::string_view name);
    std::size_t trackCount() const { return tracks_.size(); }
    const SyncTrack& track(std::size_t index) const { return tracks_[index].keys; }
    const std::string& trackName(std::size_t index) const { return tracks_[index].name; }

    // Once a frame, `now` in seconds on any steady clock.
    void poll(double now, SyncEvents& events);
    // Tells the editor the player's row (sent at the next poll).
    void sendRow(std::uint32_t row);

    Link link() const { return link_; }
    // The overlay's line: where the connection stands and the last reason it closed.
    const std::string& message() const { return message_; }

private:
    struct Track {
        std::string name;
        SyncTrack keys;
    };

    void startConnecting(double now);
    void lose(double now, const std::string& why);
    void greet(double now, SyncEvents& events);
    void requestTrack(std::size_t index);
    std::size_t receiveSome(double now);
    bool flush(double now);
    void setMessage(const std::string& text);

    std::string where_;
    NetAddress address_;
    TcpSocket socket_;
    Link link_ = Link::Off;
    double since_ = 0;  // when the current state began
    std::deque<Track> tracks_;  // a deque: the decoder holds on to tracks while more come
    std::unordered_map<std::string, std::size_t> byName_;
    SyncDecoder decoder_;
    std::vector<unsigned char> out_;
    std::size_t outSent_ = 0;
    std::string message_;
    bool reasonShown_ = false;  // message_ says why the last connection closed
};
