#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qp {

// The one place that speaks to the operating system's sockets (POSIX here; a Windows build
// replaces only Socket.cpp). A TCP stream socket: a connect with a deadline that can be called
// off, then blocking or non-blocking; waits with a time-out; send/recv that report "would block"
// apart from real errors.
//
// Thread use: one thread may wait/receive while another waits/sends; shutdown() may be called
// from any thread at any time and wakes both. close() must only run once no other thread uses
// the socket any more.
class Socket {
public:
    enum class Wait { Ready, Timeout, Error };
    enum class Io { Done, WouldBlock, Closed, Error };
    struct IoResult {
        Io status = Io::Error;
        std::size_t bytes = 0;
    };

    // Start and clean up the socket library; nothing to do on POSIX.
    static bool startup();
    static void cleanup();

    // "a.b.c.d": exactly four parts, each one to three decimal digits with a value 0..255.
    // The address in host byte order, or nullopt when `text` is not of that form.
    static std::optional<uint32_t> parseDottedIpv4(const std::string& text);
    // How long a connect may take, the name lookup included, before it counts as failed: a
    // server that drops connection attempts costs this much, not the system's two minutes.
    static constexpr std::chrono::milliseconds CONNECT_TIMEOUT{10000};

    // A dotted address as is, anything else looked up by name (IPv4, first address). The lookup
    // runs on a helper thread of its own: after `timeout`, or as soon as `cancel` becomes true,
    // the answer is nullopt and the lookup is left to end by itself.
    static std::optional<uint32_t> resolveIpv4(const std::string& address,
                                               std::chrono::milliseconds timeout = CONNECT_TIMEOUT,
                                               const std::atomic<bool>* cancel = nullptr);

    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Creates a TCP socket (no Nagle delay) and connects it; the socket is blocking afterwards.
    // Fails once `timeout` has passed, or within a twentieth of a second after `cancel` becomes
    // true. On failure the socket is closed again and false returned.
    bool connectTo(uint32_t ipv4, uint16_t port, std::chrono::milliseconds timeout = CONNECT_TIMEOUT,
                   const std::atomic<bool>* cancel = nullptr);
    // Adopts an already connected descriptor (tests, servers).
    void adopt(int fd);
    bool setNonBlocking();
    bool isOpen() const;

    Wait waitReadable(int timeoutMillis) const;
    Wait waitWritable(int timeoutMillis) const;
    IoResult send(const char* data, std::size_t length) const;
    // Closed: the peer ended the stream (0 bytes read).
    IoResult receive(char* buffer, std::size_t capacity) const;

    // Shuts the connection down in both directions; waiting threads wake up.
    void shutdownBoth();
    void close();

private:
    Wait waitFor(short events, int timeoutMillis) const;

    int m_fd = -1;
    std::mutex m_lifetimeLock; // shutdownBoth() against close()
};

} // namespace qp
