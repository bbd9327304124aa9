// A TCP client socket that never blocks: the connection is made in the background and
// looked at with poll(), sends take what fits, receives what has arrived. Over the system's
// sockets (POSIX, or Winsock on Windows).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An IPv4 or IPv6 address and port, as resolved once.
struct NetAddress {
    unsigned char bytes[128] = {};  // the system's socket address
    unsigned length = 0;
    bool valid() const { return length > 0; }
};

// Resolves "HOST:PORT" (a name, an IPv4 address or "[IPv6]"; PORT 1 to 65535, or
// `defaultPort` when ":PORT" is left out). Empty on failure, with the reason in `problem`.
// A name is looked up once, here (it may wait on the system's resolver).
NetAddress resolveAddress(const std::string& hostAndPort, std::uint16_t defaultPort, std::string& problem);

class TcpSocket {
public:
    enum class State { Closed, Connecting, Open };

    TcpSocket() = default;
    ~TcpSocket() { close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts connecting (closing any earlier connection). False when it failed at once.
    bool connect(const NetAddress& address);
    // Connecting turns Open or Closed here, without waiting.
    State poll();
    State state() const { return state_; }
    // Bytes sent (maybe fewer than `size`, maybe 0 when the system's buffer is full); -1 when
    // the connection failed (it is then Closed).
    long send(const void* data, std::size_t size);
    // Bytes received, 0 when nothing has arrived; -1 when the peer closed or the connection
    // failed (it is then Closed).
    long receive(void* data, std::size_t size);
    void close();
    // The reason of the last failure ("connection refused", "closed by the peer").
    const std::string& problem() const { return problem_; }

private:
    void fail(const char* what);

    std::intptr_t handle_ = -1;
    State state_ = State::Closed;
    std::string problem_;
};
