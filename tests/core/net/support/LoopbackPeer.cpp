/*
 * Plays the server side of a loopback TCP connection for tests. The constructor opens a listener,
 * accept takes one connection at a time, and the read and write methods drive it through
 * poll-based deadlines. readMessage feeds received bytes into a FrameAssembler and queues each
 * complete message, so several messages arriving in one recv are handed out one per call.
 * Accepting again closes the previous connection and resets the assembler and the queue, so no
 * state carries across connections.
 */
#include "LoopbackPeer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qp::test {
namespace {

// The remaining time is recomputed on every pass, so a poll that returns -1 (for example, when
// interrupted by a signal) retries with only the time left. A deadline that has already passed
// gives false without polling.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (rc > 0) {
            return true;
        }
        if (rc == 0) {
            return false;
        }
    }
}

} // namespace

LoopbackPeer::LoopbackPeer(int receiveBuffer) : m_receiveBuffer(receiveBuffer) {
    uint16_t port = 0;
    // The requested receive buffer is handed to listenOnLoopback, which fills in the port it
    // bound.
    m_listener = listenOnLoopback(4, port, m_receiveBuffer);
    m_port = port;
}

LoopbackPeer::~LoopbackPeer() {
    closeConnection();
    ::close(m_listener);
}

bool LoopbackPeer::accept(std::chrono::milliseconds timeout) {
    if (!waitFor(m_listener, POLLIN, std::chrono::steady_clock::now() + timeout)) {
        return false;
    }
    // The old connection is closed only after a new one is known to be waiting, so a timed-out
    // accept leaves the current connection open.
    closeConnection();
    m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_connection < 0) {
        return false;
    }
    // TCP_NODELAY stops Nagle's algorithm from holding back small writes.
    const int one = 1;
    ::setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A new connection starts with an empty assembler and queue, so partial frames from the old
    // connection cannot mix in.
    m_assembler.reset();
    m_messages.clear();
    return true;
}

bool LoopbackPeer::hasPendingConnection() const {
    pollfd entry{m_listener, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

ByteSet LoopbackPeer::read(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ByteSet out;
    char buffer[65536];
    // Each recv is capped at the bytes still wanted, so a read of 10 never consumes what follows.
    // EOF or an error (n <= 0) ends the loop with whatever was gathered.
    while (out.size() < count && waitFor(m_connection, POLLIN, deadline)) {
        const ssize_t n = ::recv(m_connection, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::optional<framing::AssemblerEvent> LoopbackPeer::readMessage(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    // These reads are not capped, so one recv may hold several messages; the extras wait in
    // m_messages for later calls.
    while (m_messages.empty() && waitFor(m_connection, POLLIN, deadline)) {
        const ssize_t n = ::recv(m_connection, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        for (auto& found : m_assembler.feed(ByteView(buffer, static_cast<std::size_t>(n)))) {
            m_messages.push_back(std::move(found));
        }
    }
    if (m_messages.empty()) {
        return std::nullopt;
    }
    auto first = std::move(m_messages.front());
    m_messages.pop_front();
    return first;
}

bool LoopbackPeer::waitClosedByClient(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    // Data that keeps arriving is discarded. Only EOF or a recv error counts as closed, and
    // running out of time returns false.
    while (waitFor(m_connection, POLLIN, deadline)) {
        const ssize_t n = ::recv(m_connection, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return true;
        }
    }
    return false;
}

bool LoopbackPeer::write(ByteView bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed client fail instead of raising SIGPIPE.
        const ssize_t n = ::send(m_connection, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t LoopbackPeer::writeUntilStalled(ByteView bytes, std::chrono::milliseconds stall) {
    std::size_t offset = 0;
    // Each pass waits up to stall for room to write, so the loop ends once the client has taken
    // nothing for that long. MSG_DONTWAIT keeps send from blocking if the room poll reported is
    // gone.
    while (offset < bytes.size() && waitFor(m_connection, POLLOUT, std::chrono::steady_clock::now() + stall)) {
        const ssize_t n =
            ::send(m_connection, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        // EAGAIN or EWOULDBLOCK counts as zero bytes written and the loop tries again; any other
        // error stops it.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        }
        offset += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return offset;
}

void LoopbackPeer::closeConnection() {
    if (m_connection >= 0) {
        ::close(m_connection);
        // Resetting to -1 makes a second call do nothing, including the destructor's call after an
        // explicit close.
        m_connection = -1;
    }
}

} // namespace qp::test
