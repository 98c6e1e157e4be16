#include "bot/BotConnection.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qp::bot {

BotConnection::~BotConnection() { close(); }

bool BotConnection::connect(const std::string& host, uint16_t port, std::string& error) {
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return false;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            m_fd = fd;
            break;
        }
        error = std::string("cannot connect: ") + std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_fd < 0) {
        return false;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_assembler.reset();
    m_ready.clear();
    return true;
}

void BotConnection::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool BotConnection::sendBody(ByteView body) { return sendRaw(framing::frameBody(m_numbers.next(), body)); }

bool BotConnection::sendRaw(ByteView bytes) {
    std::size_t done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return m_fd >= 0;
}

std::optional<envelope::Message> BotConnection::receive(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[16384];
    while (m_ready.empty() && m_fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close();
            break;
        }
        for (auto& event : m_assembler.feed(ByteView(buffer, static_cast<std::size_t>(n)))) {
            if (event.type == framing::AssemblerEvent::Type::Message) {
                if (auto message = envelope::parseReply(envelope::unseal(event.body))) {
                    m_ready.push_back(std::move(*message));
                }
            } else if (event.type == framing::AssemblerEvent::Type::Disconnect ||
                       event.type == framing::AssemblerEvent::Type::Fatal) {
                close();
            }
        }
    }
    if (m_ready.empty()) {
        return std::nullopt;
    }
    auto message = std::move(m_ready.front());
    m_ready.pop_front();
    return message;
}

} // namespace qp::bot
