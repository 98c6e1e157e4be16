#pragma once

#include "LoopbackListener.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <vector>

namespace qp::test {

// A loopback server that never answers a connection attempt: it listens with the smallest
// backlog and a few connections it never accepts fill that backlog, so the system drops every
// further attempt and a connect there waits until its own deadline, as against a server behind
// a firewall that drops packets.
class SilentListener {
public:
    SilentListener() {
        m_listener = listenOnLoopback(0, m_port);
        for (int n = 0; n < 3 && m_listener >= 0; ++n) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(m_port);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        // The first filler completes its handshake and takes the only place in the backlog.
        pollfd first{m_fillers.empty() ? -1 : m_fillers.front(), POLLOUT, 0};
        ::poll(&first, 1, 5000);
    }
    ~SilentListener() {
        for (const int fd : m_fillers) {
            ::close(fd);
        }
        if (m_listener >= 0) {
            ::close(m_listener);
        }
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace qp::test
