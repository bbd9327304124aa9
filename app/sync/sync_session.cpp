/*
 * Drives the connection to a sync editor as a state machine advanced by poll(): Waiting,
 * Connecting, Greeting, Connected, with lose() leading back to Waiting and close() to Off.
 * Outgoing bytes gather in out_ and leave through flush(), with outSent_ marking how far the
 * socket took them. Incoming bytes go through receiveSome() into the decoder, where greet() reads
 * the first ones and decode() the rest. tracks_ and byName_ only grow, so a track's index stays
 * valid across connections, while the decoder's numbering starts anew with each one.
 */
#include "app/sync/sync_session.h"

#include <cstring>

#include "app/sync/sync_commands.h"

namespace {

constexpr char kGreeting[] = "hello, synctracker!";  // 19 bytes, sent without the terminator
constexpr char kAnswer[] = "hello, demo!";           // 12 bytes
constexpr std::size_t kAnswerSize = sizeof kAnswer - 1;

// Most significant byte first, the order the decoder's u32() reads: 258 goes out as 00 00 01 02.
void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.insert(out.end(), b, b + 4);
}

// Bytes read in one poll at most, so that a flood from the editor cannot hold a frame.
constexpr std::size_t kReadPerPoll = 4u << 20;

}  // namespace

SyncSession::SyncSession() { out_.reserve(1 << 16); }

bool SyncSession::open(const std::string& hostAndPort) {
    close();
    std::string problem;
    address_ = resolveAddress(hostAndPort, kDefaultPort, problem);
    where_ = hostAndPort;
    if (!address_.valid()) {
        setMessage("sync: " + hostAndPort + ": " + problem);
        return false;
    }
    link_ = Link::Waiting;
    // With since_ at -1, now - since_ reaches kRetrySeconds for a clock at 0 or later.
    since_ = -kRetrySeconds;  // the first poll connects
    setMessage("sync: looking for an editor at " + where_);
    return true;
}

void SyncSession::close() {
    socket_.close();
    link_ = Link::Off;
}

long SyncSession::addTrack(std::string_view name) {
    const std::string key(name);
    if (const auto it = byName_.find(key); it != byName_.end()) return long(it->second);
    if (name.size() > kMaxNameLength || tracks_.size() >= kMaxTracks) return -1;
    tracks_.push_back({key, {}});
    byName_.emplace(key, tracks_.size() - 1);
    // Before the connection stands nothing is sent: greet() asks for each track in tracks_, this
    // one included.
    if (link_ == Link::Connected) requestTrack(tracks_.size() - 1);
    return long(tracks_.size() - 1);
}

void SyncSession::sendRow(std::uint32_t row) {
    // A row told while no editor is connected is dropped, not queued.
    if (link_ != Link::Connected) return;
    out_.push_back(sync_command::SET_ROW);
    putU32(out_, row);
}

// GET_TRACK: the next connection track number is this track's. The editor answers with its
// keys, which replace the ones kept from an earlier connection.
void SyncSession::requestTrack(std::size_t index) {
    Track& t = tracks_[index];
    // asked() and the GET_TRACK bytes must stay paired and in the same order, because the editor's
    // key commands name a track only by its position among the requests.
    decoder_.asked(t.keys);
    out_.push_back(sync_command::GET_TRACK);
    putU32(out_, std::uint32_t(t.name.size()));
    out_.insert(out_.end(), t.name.begin(), t.name.end());
}

void SyncSession::setMessage(const std::string& text) { message_ = text; }

void SyncSession::startConnecting(double now) {
    since_ = now;
    // Track numbers and half-read commands belong to the old connection, as do unsent bytes;
    // carried over, they would put the new stream out of step.
    decoder_.reset();
    out_.clear();
    outSent_ = 0;
    if (!socket_.connect(address_)) {
        link_ = Link::Waiting;
        if (!reasonShown_) setMessage("sync: no editor at " + where_ + " (" + socket_.problem() + "); trying every second");
        return;
    }
    link_ = Link::Connecting;
}

void SyncSession::lose(double now, const std::string& why) {
    socket_.close();
    link_ = Link::Waiting;
    since_ = now;
    // Keeps failed retries from replacing this reason with "no editor"; greet() lifts it.
    reasonShown_ = true;
    setMessage("sync: " + why + "; trying " + where_ + " again every second");
}

void SyncSession::poll(double now, SyncEvents& events) {
    events = SyncEvents{};
    if (link_ == Link::Off) return;
    if (link_ == Link::Waiting) {
        if (now - since_ < kRetrySeconds) return;
        startConnecting(now);
        if (link_ == Link::Waiting) return;
    }
    if (link_ == Link::Connecting) {
        const TcpSocket::State s = socket_.poll();
        if (s == TcpSocket::State::Closed) {
            // The reason a previous connection closed stays in view until a connection is made.
            if (!reasonShown_)
                setMessage("sync: no editor at " + where_ + " (" + socket_.problem() + "); trying every second");
            link_ = Link::Waiting;
            since_ = now;
            return;
        }
        if (s == TcpSocket::State::Connecting) {
            // since_ dates from startConnecting() and is not renewed for the greeting, so the 3
            // seconds cover connecting and greeting together.
            if (now - since_ > kGreetingSeconds) lose(now, "no answer from " + where_);
            return;
        }
        out_.insert(out_.end(), kGreeting, kGreeting + sizeof kGreeting - 1);
        link_ = Link::Greeting;
    }
    if (!flush(now)) return;
    // Read and decode until nothing more has arrived (or a poll's share is read).
    for (std::size_t total = 0; total < kReadPerPoll;) {
        const std::size_t got = receiveSome(now);
        if (link_ == Link::Greeting) greet(now, events);
        // Leaves both when the greeting is still incomplete and when receiveSome() or greet() lost
        // the connection. If greet() just succeeded, commands that came in the same read are
        // decoded right below.
        if (link_ != Link::Connected) return;
        std::string problem;
        if (!decoder_.decode(events, problem)) {
            lose(now, "closed the connection to " + where_ + ": " + problem);
            return;
        }
        if (got == 0) break;
        total += got;
    }
    // Sends the track requests greet() may have queued in this same poll.
    flush(now);
}

// The editor's 12 bytes, then every track is asked for.
void SyncSession::greet(double now, SyncEvents& events) {
    const std::span<const unsigned char> answer = decoder_.unread();
    if (answer.size() < kAnswerSize) {
        if (link_ == Link::Greeting && now - since_ > kGreetingSeconds) lose(now, where_ + " did not greet");
        return;
    }
    if (std::memcmp(answer.data(), kAnswer, kAnswerSize) != 0) {
        lose(now, where_ + " is not a sync editor (it greeted otherwise)");
        return;
    }
    // Only the 12 answer bytes are consumed, so the next byte is read as a command.
    decoder_.take(kAnswerSize);
    link_ = Link::Connected;
    reasonShown_ = false;
    events.connected = true;
    for (std::size_t i = 0; i < tracks_.size(); ++i) requestTrack(i);
    setMessage("sync: connected to " + where_ + ", " + std::to_string(tracks_.size()) + " tracks");
}

// What has arrived, as far as the decoder's buffer holds it after its undecoded rest (less
// than a command). The bytes read; 0 when nothing came.
std::size_t SyncSession::receiveSome(double now) {
    const std::span<unsigned char> room = decoder_.space();
    if (room.empty()) return 0;
    const long n = socket_.receive(room.data(), room.size());
    if (n < 0) {
        lose(now, "lost " + where_ + " (" + socket_.problem() + ")");
        return 0;
    }
    decoder_.received(std::size_t(n));
    return std::size_t(n);
}

bool SyncSession::flush(double now) {
    if (out_.size() - outSent_ > kMaxPending) {
        lose(now, where_ + " does not read what the player sends");
        return false;
    }
    while (outSent_ < out_.size()) {
        const long n = socket_.send(out_.data() + outSent_, out_.size() - outSent_);
        if (n < 0) {
            lose(now, "lost " + where_ + " (" + socket_.problem() + ")");
            return false;
        }
        // The socket takes no more for now; outSent_ keeps the place and the next poll goes on
        // from there.
        if (n == 0) break;
        outSent_ += std::size_t(n);
    }
    if (outSent_ == out_.size()) out_.clear(), outSent_ = 0;
    return true;
}
