#include "FakePeer.h"

#include "LoopbackListener.h"

#include "net/FrameAssembler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qp::test {

// Entries are held by unique_ptr and never removed, so run() can keep raw pointers across a poll
// and an entry's index stays id - 1. fd becomes -1 once the connection is closed.
struct FakePeer::Connection {
    int fd = -1;
    int id = 0;
    framing::FrameAssembler assembler;
};

FakePeer::FakePeer() {
    uint16_t port = 0;
    // Backlog of 16. The port is chosen by the system and returned through the out-parameter.
    m_listen = listenOnLoopback(16, port);
    m_port = port;
    // The pipe is the wake channel: run() returns as soon as its read end reports any event.
    if (::pipe(m_wake) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
    // The thread starts last because run() reads m_listen and m_wake, which must already be set.
    m_thread = std::thread([this] { run(); });
}

FakePeer::~FakePeer() {
    const char stop = 'x';
    // The byte wakes the blocking poll. The join comes before any close, so run() never polls a
    // descriptor that has already been closed.
    [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
    m_thread.join();
    for (const auto& connection : m_connections) {
        if (connection->fd >= 0) {
            ::close(connection->fd);
        }
    }
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

int FakePeer::connections() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

std::vector<FakePeer::Received> FakePeer::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool FakePeer::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // Returns true at once when `count` messages are already there. Otherwise it rechecks after
    // each notify from readFrom and returns the predicate's value when the timeout expires.
    return m_arrived.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
}

bool FakePeer::reply(ByteView cls, ByteView code, ByteView data) {
    // The container is built before taking the lock. Only the message number from m_numbers needs
    // it.
    const ByteSet wire = envelope::seal(envelope::buildPlain(cls, code, data, std::nullopt));
    std::lock_guard lock(m_mutex);
    // False when nothing has connected yet or the newest connection is closed. An older open
    // connection is never used instead.
    if (m_connections.empty() || m_connections.back()->fd < 0) {
        return false;
    }
    const ByteSet bytes = framing::frameBody(m_numbers.next(), wire);
    std::size_t sent = 0;
    // send may write only part of the buffer, so the loop continues from the offset. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the test
    // process.
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_connections.back()->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void FakePeer::dropConnection() {
    std::lock_guard lock(m_mutex);
    // shutdown rather than close keeps the descriptor in the list. run() then sees it readable,
    // recv returns 0, and the connection is closed and marked -1 there.
    if (!m_connections.empty() && m_connections.back()->fd >= 0) {
        ::shutdown(m_connections.back()->fd, SHUT_RDWR);
    }
}

void FakePeer::run() {
    for (;;) {
        // The set is rebuilt on every pass. The pipe and the listener sit at indexes 0 and 1, so
        // fds[n + 2] pairs with polled[n].
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        std::vector<Connection*> polled;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& connection : m_connections) {
                if (connection->fd >= 0) {
                    fds.push_back({connection->fd, POLLIN, 0});
                    polled.push_back(connection.get());
                }
            }
        }
        // An infinite wait. A failed poll, such as one interrupted by a signal, simply retries.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        // Any event on the pipe ends the thread, even when connections still have unread data.
        if (fds[0].revents != 0) {
            return;
        }
        if (fds[1].revents & POLLIN) {
            accept();
        }
        for (std::size_t n = 0; n < polled.size(); ++n) {
            // A connection with any event whose read fails or reaches end of stream is closed and
            // marked -1 under the lock, so reply and dropConnection see that it is gone.
            if (fds[n + 2].revents != 0 && !readFrom(polled[n]->fd, polled[n]->id)) {
                std::lock_guard lock(m_mutex);
                ::close(polled[n]->fd);
                polled[n]->fd = -1;
            }
        }
    }
}

void FakePeer::accept() {
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    // The id is the entry's 1-based position, so the first connection is 1, matching
    // Received::connection.
    connection->id = static_cast<int>(m_connections.size()) + 1;
    m_connections.push_back(std::move(connection));
}

bool FakePeer::readFrom(int fd, int connection) {
    // One read of up to 10240 bytes. The assembler keeps partial frames between calls, so a
    // message split across reads still comes out whole.
    char buffer[10240];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        return false;
    }
    std::unique_lock lock(m_mutex);
    framing::FrameAssembler& assembler = m_connections[static_cast<std::size_t>(connection) - 1]->assembler;
    for (const auto& event : assembler.feed(ByteView(buffer, static_cast<std::size_t>(n)))) {
        // Only complete messages count. A body that fails to unseal or parse as a request is
        // dropped without a record.
        if (event.type != framing::AssemblerEvent::Type::Message) {
            continue;
        }
        if (auto message = envelope::parseRequest(envelope::unseal(event.body))) {
            m_received.push_back({connection, event.number, std::move(*message)});
        }
    }
    // The lock is released before notifying, so a woken waiter can take the mutex at once.
    lock.unlock();
    m_arrived.notify_all();
    return true;
}

int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket stays bound, never listening, for the rest of the process: the port refuses
    // connections, and no other program can take it meanwhile, nor a connect of ours that picks
    // it as its own source port and so reaches itself (a port closed again at once allowed both).
    return ntohs(address.sin_port);
}

} // namespace qp::test
