/*
 * Names are turned into a stored socket address once, and a socket is then driven through Closed,
 * Connecting and Open without waiting. The block at the top hides the differences between Winsock
 * and POSIX, so the code below it is shared. After connect() the owner calls poll() until the
 * state leaves Connecting; send() and receive() return -1 in any state but Open. Errors go through
 * one path that records a reason and closes the handle, and that reason stays readable until the
 * next connect().
 */
#include "platform/net/tcp_socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
using Handle = SOCKET;
constexpr Handle kNone = INVALID_SOCKET;
bool startSockets() {
    // The static runs WSAStartup at the first call only and keeps its result, so a failed start is
    // not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
int lastError() { return WSAGetLastError(); }
bool wouldBlock(int e) { return e == WSAEWOULDBLOCK; }
bool inProgress(int e) { return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS; }
void closeHandle(Handle h) { closesocket(h); }
bool makeNonBlocking(Handle h) {
    u_long on = 1;
    return ioctlsocket(h, FIONBIO, &on) == 0;
}
std::string errorText(int e) { return "socket error " + std::to_string(e); }
int pollOne(Handle h, short events, short* revents) {
    WSAPOLLFD p{h, events, 0};
    const int n = WSAPoll(&p, 1, 0);
    *revents = p.revents;
    return n;
}
constexpr int kSendFlags = 0;
#else
using Handle = int;
constexpr Handle kNone = -1;
bool startSockets() { return true; }
int lastError() { return errno; }
// EINTR counts as nothing done yet, so an interrupted send or receive returns 0 and the connection
// stays open.
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
bool inProgress(int e) { return e == EINPROGRESS || e == EINTR; }
void closeHandle(Handle h) { ::close(h); }
bool makeNonBlocking(Handle h) {
    const int flags = fcntl(h, F_GETFL, 0);
    // F_SETFL keeps the flags already set; FD_CLOEXEC keeps the socket from passing to programs
    // the process starts.
    return flags >= 0 && fcntl(h, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(h, F_SETFD, FD_CLOEXEC) == 0;
}
std::string errorText(int e) { return std::strerror(e); }
int pollOne(Handle h, short events, short* revents) {
    pollfd p{h, events, 0};
    const int n = ::poll(&p, 1, 0);
    *revents = p.revents;
    return n;
}
// Without this flag, sending to a closed peer raises SIGPIPE, which by default ends the process.
constexpr int kSendFlags = MSG_NOSIGNAL;  // a closed peer is an error, not a signal
#endif

Handle handleOf(std::intptr_t h) { return static_cast<Handle>(h); }

}  // namespace

// Each failure returns the still empty address, whose length of 0 makes valid() false. `problem`
// is written only on failure, so an earlier text stays there after a success.
NetAddress resolveAddress(const std::string& text, std::uint16_t defaultPort, std::string& problem) {
    NetAddress address;
    std::string host = text, port = std::to_string(defaultPort);
    if (!host.empty() && host.front() == '[') {
        // "[::1]:99" has its ']' at 4, so the port is "99" from index 6 and the host is the 3
        // characters from index 1, "::1".
        const std::size_t close = host.find(']');
        if (close == std::string::npos) return problem = "an IPv6 address without its ']'", address;
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return problem = "something other than ':PORT' after the address", address;
            port = host.substr(close + 2);
        }
        host = host.substr(1, close - 1);
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    // A trailing colon leaves an empty port, which is refused here and does not fall back to the
    // default.
    if (port.empty() || *end || number < 1 || number > 65535) return problem = "the port is not a number from 1 to 65535", address;
    // ":8000" therefore means port 8000 on this machine.
    if (host.empty()) host = "127.0.0.1";
    if (!startSockets()) return problem = "the system's sockets cannot be used", address;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (r != 0 || !found) {
        problem = "no address for " + host;
        return address;
    }
    // Only the first address found is used. The length is set only when the copy fits, so one that
    // is too large stays invalid and is reported below.
    if (found->ai_addrlen <= sizeof address.bytes) {
        std::memcpy(address.bytes, found->ai_addr, found->ai_addrlen);
        address.length = unsigned(found->ai_addrlen);
    }
    freeaddrinfo(found);
    if (!address.valid()) problem = "an address the player cannot hold";
    return address;
}

bool TcpSocket::connect(const NetAddress& address) {
    close();
    problem_.clear();
    if (!address.valid() || !startSockets()) return fail("no address"), false;
    const auto* sa = reinterpret_cast<const sockaddr*>(address.bytes);
    const Handle h = ::socket(sa->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (h == kNone) return fail("no socket"), false;
    // Stored before the next checks, so that fail() can close the new socket.
    handle_ = static_cast<std::intptr_t>(h);
    if (!makeNonBlocking(h)) return fail("no non-blocking socket"), false;
    int on = 1;  // commands go out at once, not gathered
    setsockopt(h, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    state_ = State::Connecting;
    if (::connect(h, sa, static_cast<socklen_t>(address.length)) == 0) {
        state_ = State::Open;
        return true;
    }
    // Still in progress is the usual result of a non-blocking connect; poll() finds out how it
    // ended.
    if (!inProgress(lastError())) return fail(nullptr), false;
    return true;
}

TcpSocket::State TcpSocket::poll() {
    if (state_ != State::Connecting) return state_;
    short revents = 0;
    const int n = pollOne(handleOf(handle_), POLLOUT, &revents);
    if (n < 0) return fail(nullptr), state_;
    if (n == 0) return state_;
    // A socket turns writable when connecting ends, well or badly; SO_ERROR tells which.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(handleOf(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        error = lastError();
    if (error != 0) {
        // The error came from the socket option, so fail(nullptr), which reads the system's last
        // error, would give the wrong text.
        problem_ = errorText(error);
        close();
        return state_;
    }
    state_ = State::Open;
    return state_;
}

long TcpSocket::send(const void* data, std::size_t size) {
    if (state_ != State::Open) return -1;
    if (size == 0) return 0;
    // The system may take only part: of 1000 bytes, 300 may go out, and the caller must send the
    // other 700 again.
    const auto n = ::send(handleOf(handle_), static_cast<const char*>(data), static_cast<int>(size), kSendFlags);
    if (n >= 0) return long(n);
    if (wouldBlock(lastError())) return 0;
    fail(nullptr);
    return -1;
}

// Needs a size above 0, because a 0 from recv is read as the peer having closed.
long TcpSocket::receive(void* data, std::size_t size) {
    if (state_ != State::Open) return -1;
    const auto n = ::recv(handleOf(handle_), static_cast<char*>(data), static_cast<int>(size), 0);
    if (n > 0) return long(n);
    if (n == 0) {
        problem_ = "closed by the editor";
        close();
        return -1;
    }
    if (wouldBlock(lastError())) return 0;
    fail(nullptr);
    return -1;
}

void TcpSocket::fail(const char* what) {
    // The error text must be taken before close(), whose system call can change the last error.
    problem_ = what ? what : errorText(lastError());
    close();
}

// May be called repeatedly: the handle is reset to -1, so it is closed once. The problem text is
// left alone for the caller to read.
void TcpSocket::close() {
    if (handle_ != -1) closeHandle(handleOf(handle_));
    handle_ = -1;
    state_ = State::Closed;
}
