// A small sync editor for the tests, written from the protocol's description: it listens on
// a loopback port, greets the player, reads its commands and sends keys, rows, pauses and
// saves as a test tells it to. Everything it reads waits at most a few seconds.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace synctest {

class TestEditor {
public:
    TestEditor() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0) return;
        socklen_t length = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~TestEditor() {
        drop();
        if (listener_ >= 0) ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Takes the player's connection once it is there, while `pump` runs the player (a frame);
    // false when none came.
    bool accept(const std::function<void()>& pump, int tries = 3000) {
        for (int i = 0; i < tries && peer_ < 0; ++i) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) peer_ = ::accept(listener_, nullptr, nullptr);
            else pump();
        }
        return peer_ >= 0;
    }
    // No connection waiting to be taken within `pump`'s frames.
    bool noConnection(const std::function<void()>& pump, int frames) {
        for (int i = 0; i < frames; ++i) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) return false;
            pump();
        }
        return true;
    }
    void drop() {
        if (peer_ >= 0) ::close(peer_);
        peer_ = -1;
        buffer_.clear();
    }

    // Reads exactly `n` bytes, running `pump` between tries; false on timeout or close.
    bool read(std::size_t n, std::string& out, const std::function<void()>& pump, int tries = 3000) {
        for (int i = 0; i < tries && buffer_.size() < n; ++i) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) {
                char chunk[4096];
                const ssize_t got = ::recv(peer_, chunk, sizeof chunk, 0);
                if (got <= 0) return false;
                buffer_.append(chunk, std::size_t(got));
            } else {
                pump();
            }
        }
        if (buffer_.size() < n) return false;
        out = buffer_.substr(0, n);
        buffer_.erase(0, n);
        return true;
    }
    // The player closed the connection (end of stream) within `pump`'s frames.
    bool closedByPlayer(const std::function<void()>& pump, int tries = 3000) {
        for (int i = 0; i < tries; ++i) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) {
                char chunk[4096];
                const ssize_t got = ::recv(peer_, chunk, sizeof chunk, 0);
                if (got <= 0) return true;
                buffer_.append(chunk, std::size_t(got));
            } else {
                pump();
            }
        }
        return false;
    }

    static std::uint32_t be32(const std::string& s, std::size_t at) {
        return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
    }

    // The player's 19 bytes, answered with the editor's 12.
    bool handshake(const std::function<void()>& pump) {
        std::string hello;
        if (!read(19, hello, pump) || hello != "hello, synctracker!") return false;
        return sendBytes("hello, demo!");
    }
    // The next command must be GET_TRACK: its name.
    bool getTrack(std::string& name, const std::function<void()>& pump) {
        std::string head;
        if (!read(5, head, pump) || head[0] != 2) return false;
        return read(be32(head, 1), name, pump);
    }
    // The next command must be SET_ROW: its row.
    bool setRowFromPlayer(std::uint32_t& row, const std::function<void()>& pump) {
        std::string c;
        if (!read(5, c, pump) || c[0] != 3) return false;
        row = be32(c, 1);
        return true;
    }
    // SET_ROW commands only, until one with `row` or more; false on anything else.
    bool rowsUntil(std::uint32_t atLeast, std::uint32_t& row, const std::function<void()>& pump) {
        for (int i = 0; i < 10000; ++i) {
            if (!setRowFromPlayer(row, pump)) return false;
            if (row >= atLeast) return true;
        }
        return false;
    }

    bool setKey(std::uint32_t track, std::uint32_t row, float value, std::uint8_t interpolation) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return sendBytes(std::string(1, '\0') + u32(track) + u32(row) + u32(bits) + char(interpolation));
    }
    bool deleteKey(std::uint32_t track, std::uint32_t row) { return sendBytes("\x01" + u32(track) + u32(row)); }
    bool setRow(std::uint32_t row) { return sendBytes("\x03" + u32(row)); }
    bool pause(bool on) { return sendBytes(std::string("\x04") + char(on ? 1 : 0)); }
    bool save() { return sendBytes("\x05"); }
    bool sendBytes(const std::string& bytes) {
        return ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Bytes that arrived and were not read yet (after `pump`'s frames).
    std::string unread(const std::function<void()>& pump, int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) {
                char chunk[4096];
                const ssize_t got = ::recv(peer_, chunk, sizeof chunk, 0);
                if (got > 0) buffer_.append(chunk, std::size_t(got));
            }
            pump();
        }
        std::string s;
        s.swap(buffer_);
        return s;
    }

    static std::string u32(std::uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return std::string(b, 4);
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    std::uint16_t port_ = 0;
    std::string buffer_;
};

}  // namespace synctest
