/*
 * Implements Socket on POSIX: name lookup, a TCP connect with a deadline and a cancel flag,
 * poll-based waits, and send/recv that map errno to status values. resolveIpv4 runs getaddrinfo on
 * a detached thread and shares a Lookup with it, while connectTo starts a non-blocking connect and
 * polls for it in short slices. After connectTo or adopt, the other calls work on m_fd until close
 * resets it to -1. m_lifetimeLock covers only the changes to m_fd made by adopt and close and the
 * read in shutdownBoth; the I/O calls read m_fd without it.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <system_error>
#include <thread>

namespace qp {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait that can be called off looks at its cancel flag.
constexpr std::chrono::milliseconds CANCEL_CHECK{50};

// A null pointer means the wait can never be called off.
bool cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

// The next slice of a wait that ends at `deadline`; zero once it has passed.
std::chrono::milliseconds nextSlice(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0)) {
        return std::chrono::milliseconds(0);
    }
    // duration_cast truncates, so one millisecond is added to keep the last slice from ending just
    // short of the deadline. For a deadline 120.6 ms away the slices are 50, 50 and then 21 (20 +
    // 1), after which the next call returns zero.
    return std::min(left + std::chrono::milliseconds(1), CANCEL_CHECK);
}

// A blocking lookup, so it only runs on the helper thread. It takes the first IPv4 result and
// returns it in host byte order.
std::optional<uint32_t> lookUp(const std::string& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const uint32_t result = ntohl(in->sin_addr.s_addr);
    freeaddrinfo(found);
    return result;
}

// A name lookup shared between the thread that runs it and the one that waits for it; whoever
// is last frees it.
struct Lookup {
    std::mutex lock;
    std::condition_variable doneWake;
    bool done = false;
    std::optional<uint32_t> result;
};

} // namespace

bool Socket::startup() {
    return true;
}

void Socket::cleanup() {}

std::optional<uint32_t> Socket::parseDottedIpv4(const std::string& text) {
    uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        uint32_t value = 0;
        std::size_t digits = 0;
        // The four-digit cap keeps value from growing on long digit runs; a fourth digit is still
        // read so that digits > 3 can reject it.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return std::nullopt;
        }
        address = (address << 8) | value;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return address;
}

std::optional<uint32_t> Socket::resolveIpv4(const std::string& address, std::chrono::milliseconds timeout,
                                            const std::atomic<bool>* cancel) {
    if (auto dotted = parseDottedIpv4(address)) {
        return dotted;
    }
    if (address.empty()) {
        return std::nullopt;
    }
    // The thread holds its own shared_ptr and a copy of the address, so a lookup that outlives a
    // timeout or a cancel writes into memory that still exists.
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, address] {
            auto result = lookUp(address);
            std::lock_guard lock(lookup->lock);
            lookup->result = result;
            lookup->done = true;
            lookup->doneWake.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(lookup->lock);
    // Waking at least every 50 ms lets the loop see the cancel flag even while no notification
    // arrives.
    while (!lookup->done && !cancelled(cancel)) {
        const auto slice = nextSlice(deadline);
        if (slice.count() == 0) {
            break;
        }
        lookup->doneWake.wait_for(lock, slice, [&] { return lookup->done; });
    }
    // The lock is still held, so done and result are read together; a lookup that finishes after
    // this point is dropped.
    return lookup->done ? lookup->result : std::nullopt;
}

Socket::~Socket() {
    close();
}

bool Socket::connectTo(uint32_t ipv4, uint16_t port, std::chrono::milliseconds timeout,
                       const std::atomic<bool>* cancel) {
    // Any earlier descriptor is released first, so a failed connect leaves the socket closed.
    close();
    // Non-blocking, so connect returns EINPROGRESS at once instead of waiting for the handshake.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(ipv4);
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
        // The handshake goes on in the background: wait for the socket to become writable, in
        // slices, so that a call-off is seen soon.
        const auto deadline = Clock::now() + timeout;
        while (!cancelled(cancel)) {
            const auto slice = nextSlice(deadline);
            if (slice.count() == 0) {
                break;
            }
            pollfd entry{fd, POLLOUT, 0};
            const int rc = ::poll(&entry, 1, static_cast<int>(slice.count()));
            // Any poll failure other than EINTR ends the wait with connected still false.
            if (rc < 0 && errno != EINTR) {
                break;
            }
            if (rc > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                // Writability alone does not mean success; SO_ERROR holds the outcome of the
                // handshake.
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                break;
            }
        }
    }
    // Setting flags to -1 when not connected sends every failure through one close-and-return
    // path. A zero timeout fails unless connect succeeded at once.
    const int flags = connected ? fcntl(fd, F_GETFL, 0) : -1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // Requests and replies are small and interactive: never hold a frame back to coalesce it.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    adopt(fd);
    return true;
}

// Ownership of fd passes to the Socket, which closes it in close or the destructor; any descriptor
// held before is closed first.
void Socket::adopt(int fd) {
    close();
    std::lock_guard lock(m_lifetimeLock);
    m_fd = fd;
}

// Fails on a closed socket, because fcntl rejects -1.
bool Socket::setNonBlocking() {
    const int flags = fcntl(m_fd, F_GETFL, 0);
    return flags >= 0 && fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool Socket::isOpen() const {
    return m_fd >= 0;
}

// POSIX poll ignores an entry with a negative descriptor, so on a closed socket this waits out the
// time-out and returns Timeout.
Socket::Wait Socket::waitFor(short events, int timeoutMillis) const {
    pollfd entry{m_fd, events, 0};
    const int rc = ::poll(&entry, 1, timeoutMillis);
    if (rc == 0) {
        return Wait::Timeout;
    }
    if (rc < 0) {
        // An interrupted poll returns Timeout, so callers just wait again.
        return errno == EINTR ? Wait::Timeout : Wait::Error;
    }
    // Errors and hang-ups count as ready: the following send/recv reports what happened.
    return (entry.revents & POLLNVAL) ? Wait::Error : Wait::Ready;
}

Socket::Wait Socket::waitReadable(int timeoutMillis) const {
    return waitFor(POLLIN, timeoutMillis);
}

Socket::Wait Socket::waitWritable(int timeoutMillis) const {
    return waitFor(POLLOUT, timeoutMillis);
}

Socket::IoResult Socket::send(const char* data, std::size_t length) const {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. A partial send
    // returns Done with the smaller count.
    const ssize_t n = ::send(m_fd, data, length, MSG_NOSIGNAL);
    if (n >= 0) {
        return {Io::Done, static_cast<std::size_t>(n)};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return {Io::WouldBlock, 0};
    }
    return {Io::Error, 0};
}

Socket::IoResult Socket::receive(char* buffer, std::size_t capacity) const {
    const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
    if (n > 0) {
        return {Io::Done, static_cast<std::size_t>(n)};
    }
    // A zero capacity also makes recv return 0 and so reads as Closed.
    if (n == 0) {
        return {Io::Closed, 0};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return {Io::WouldBlock, 0};
    }
    return {Io::Error, 0};
}

// shutdown wakes blocked poll and recv calls but keeps the descriptor number valid. The lock keeps
// close from releasing it in the middle of this call.
void Socket::shutdownBoth() {
    std::lock_guard lock(m_lifetimeLock);
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
    }
}

void Socket::close() {
    std::lock_guard lock(m_lifetimeLock);
    if (m_fd >= 0) {
        ::close(m_fd);
        // Resetting to -1 makes a second close, such as the one in the destructor, a no-op.
        m_fd = -1;
    }
}

} // namespace qp
