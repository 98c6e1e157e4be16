#include "server/network/Connection.h"

#include "protocol/Envelope.h"
#include "server/requests/Request.h"
#include "server/requests/RequestRouter.h"

#include <asio/write.hpp>
#include <spdlog/spdlog.h>

namespace qp::server {

Connection::Connection(asio::ip::tcp::socket socket, RequestRouter& router, Limits limits,
                       std::function<void(Connection*)> onClosed)
    : m_socket(std::move(socket)), m_router(router), m_limits(limits),
      m_onClosed(std::move(onClosed)) {
    std::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    m_socket.non_blocking(true, ignored);
}

void Connection::start() { readMore(); }

void Connection::readMore() {
    if (!m_open || m_stopping) {
        return;
    }
    // Wait for readability, then read: an asynchronous read would first try a receive that, with
    // one request in flight per client, almost always finds nothing (a wasted system call).
    m_socket.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](const std::error_code& error) {
        if (error) {
            return self->onRead(error, 0);
        }
        std::error_code readError;
        const std::size_t bytes = self->m_socket.read_some(asio::buffer(self->m_readBuffer), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again) {
            return self->readMore();
        }
        self->onRead(readError, bytes);
    });
}

void Connection::onRead(const std::error_code& error, std::size_t bytes) {
    if (!m_open) {
        return;
    }
    if (error) {
        if (m_stopping) {
            closeWhenIdle();
        } else {
            close();
        }
        return;
    }
    auto events = m_assembler.feed(ByteView(m_readBuffer.data(), bytes));
    for (auto& event : events) {
        handle(event);
        if (!m_open) {
            return;
        }
    }
    if (m_assembler.bufferedBytes() > m_limits.maxBufferedBytes) {
        spdlog::warn("connection: more than {} bytes of unfinished frames, closed", m_limits.maxBufferedBytes);
        close();
        return;
    }
    readMore();
}

void Connection::handle(framing::AssemblerEvent& event) {
    using Type = framing::AssemblerEvent::Type;
    switch (event.type) {
    case Type::Message: {
        auto request = decodeRequest(event.body);
        if (!request) {
            spdlog::warn("connection: undecodable packet, closed");
            close();
            return;
        }
        m_lastHeard = Clock::now();
        m_router.route(shared_from_this(), std::move(*request));
        return;
    }
    case Type::Disconnect:
        close();
        return;
    case Type::Dropped:
    case Type::Fatal:
        spdlog::warn("connection: bytes that are no valid frame or message, closed");
        close();
        return;
    }
}

void Connection::send(ByteView cls, ByteView code, ByteView data) {
    if (!m_open) {
        return;
    }
    const ByteSet wire = envelope::seal(envelope::buildPlain(cls, code, data, std::nullopt), m_limits.sealLevel);
    if (wire.empty()) {
        spdlog::error("connection: cannot seal a {}{} message", cls, code);
        return;
    }
    m_pending += framing::frameBody(m_numbers.next(), wire);
    flush();
}

void Connection::flush() {
    if (!m_open || !m_writing.empty() || m_pending.empty()) {
        return;
    }
    m_writing.swap(m_pending);
    asio::async_write(m_socket, asio::buffer(m_writing),
                      [self = shared_from_this()](const std::error_code& error, std::size_t) {
                          self->m_writing.clear();
                          if (error) {
                              self->close();
                              return;
                          }
                          self->flush();
                          if (self->m_stopping) {
                              self->closeWhenIdle();
                          }
                      });
}

void Connection::endRequest() {
    --m_inHand;
    if (m_stopping) {
        closeWhenIdle();
    }
}

void Connection::stopReading() {
    if (!m_open || m_stopping) {
        return;
    }
    m_stopping = true;
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_receive, ignored);
    closeWhenIdle();
}

void Connection::closeWhenIdle() {
    if (m_open && m_inHand == 0 && m_writing.empty() && m_pending.empty()) {
        close();
    }
}

void Connection::close() {
    if (!m_open) {
        return;
    }
    m_open = false;
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_pending.clear();
    if (m_onClosed) {
        auto onClosed = std::move(m_onClosed);
        onClosed(this);
    }
}

} // namespace qp::server
