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
    setAddress(m_socket.remote_endpoint(ignored).address().to_string());
}

void Connection::start() { readMore(); }

void Connection::readMore() {
    if (!m_open || m_stopping) {
        return;
    }
    // Asio tries the receive at once only when the last one filled the buffer, and otherwise
    // waits for readiness, so this costs no system call that finds nothing.
    m_socket.async_read_some(asio::buffer(m_readBuffer),
                             [self = shared_from_this()](const std::error_code& error, std::size_t bytes) {
                                 self->onRead(error, bytes);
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
