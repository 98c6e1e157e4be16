#include "server/network/Connection.h"

#include "protocol/Envelope.h"
#include "server/log/LogThrottle.h"
#include "server/network/ByteBudget.h"
#include "server/requests/Request.h"
#include "server/requests/RequestRouter.h"

#include <asio/write.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace qp::server {
namespace {

// Peers can close connections at will: each kind of reason is logged a few times a minute.
LogThrottle g_badInputLog;
LogThrottle g_limitLog;
LogThrottle g_deadlineLog;

} // namespace

Connection::Connection(asio::ip::tcp::socket socket, std::string address, RequestRouter& router, Limits limits,
                       ByteBudget& inputBudget, std::function<void(Connection*)> onClosed)
    : m_socket(std::move(socket)), m_router(router), m_limits(limits), m_inputBudget(inputBudget),
      m_onClosed(std::move(onClosed)), m_deadlineTimer(m_socket.get_executor()) {
    std::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    setAddress(std::move(address));
}

void Connection::start() {
    armDeadline();
    readMore();
}

void Connection::readMore() {
    if (!m_open || m_stopping) {
        return;
    }
    // Asio tries the receive at once only when the last one filled the buffer, and otherwise
    // waits for readiness, so this costs no system call that finds nothing.
    m_socket.async_read_some(
        asio::buffer(m_readBuffer),
        [self = shared_from_this()](const std::error_code& error, std::size_t bytes) { self->onRead(error, bytes); });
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
    if (!accountInput()) {
        close();
        return;
    }
    // The message deadline runs from the first byte of the oldest message still unfinished.
    if (m_assembler.bufferedBytes() == 0) {
        m_unfinishedSince.reset();
    } else if (!m_unfinishedSince || !events.empty()) {
        m_unfinishedSince = Clock::now();
        armDeadline();
    }
    readMore();
}

bool Connection::accountInput() {
    const std::size_t buffered = m_assembler.bufferedBytes();
    if (buffered > m_limits.network.maxBufferedBytes) {
        g_limitLog.warn("connection {}: more than {} bytes of unfinished frames, closed", address(),
                        m_limits.network.maxBufferedBytes);
        return false;
    }
    if (buffered > m_inputTaken) {
        if (!m_inputBudget.take(buffered - m_inputTaken)) {
            g_limitLog.warn("connection {}: unfinished input of all connections is at its limit ({} bytes), closed",
                            address(), m_inputBudget.limit());
            return false;
        }
    } else {
        m_inputBudget.give(m_inputTaken - buffered);
    }
    m_inputTaken = buffered;
    return true;
}

Peer::Clock::time_point Connection::deadline() const {
    auto at = Clock::time_point::max();
    if (!session()) {
        at = m_openedAt + m_limits.network.sessionDeadline;
    }
    if (m_unfinishedSince) {
        at = std::min(at, *m_unfinishedSince + m_limits.network.messageDeadline);
    }
    return at;
}

void Connection::armDeadline() {
    const auto at = deadline();
    // A timer that fires earlier looks again then; one that is pending fires in time.
    if (!m_open || at == Clock::time_point::max() || (m_deadlineArmed && m_deadlineTimer.expiry() <= at)) {
        return;
    }
    m_deadlineArmed = true;
    m_deadlineTimer.expires_at(at);
    m_deadlineTimer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error) {
            self->onDeadline();
        }
    });
}

void Connection::onDeadline() {
    m_deadlineArmed = false;
    if (!m_open || m_stopping) {
        return;
    }
    const auto now = Clock::now();
    if (m_unfinishedSince && now >= *m_unfinishedSince + m_limits.network.messageDeadline) {
        g_deadlineLog.warn("connection {}: a message unfinished for {} ms, closed", address(),
                           m_limits.network.messageDeadline.count());
        close();
        return;
    }
    if (!session() && now >= m_openedAt + m_limits.network.sessionDeadline) {
        if (m_inHand > 0) {
            // The server still works on its request (a session may be on its way): not its fault.
            m_openedAt = now;
        } else {
            g_deadlineLog.warn("connection {}: no session after {} ms, closed", address(),
                               m_limits.network.sessionDeadline.count());
            close();
            return;
        }
    }
    armDeadline();
}

void Connection::handle(framing::AssemblerEvent& event) {
    using Type = framing::AssemblerEvent::Type;
    switch (event.type) {
    case Type::Message: {
        auto request = decodeRequest(event.body);
        if (!request) {
            g_badInputLog.warn("connection {}: undecodable packet, closed", address());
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
        g_badInputLog.warn("connection {}: bytes that are no valid frame or message, closed", address());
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
    sendSealed(wire);
}

void Connection::sendSealed(ByteView wire) {
    if (!m_open) {
        return;
    }
    m_pending += framing::frameBody(m_numbers.next(), wire);
    if (m_pending.size() + m_writing.size() > m_limits.network.maxQueuedOutputBytes) {
        g_limitLog.warn("connection {}: more than {} bytes of output waiting for a reader that does not read, closed",
                        address(), m_limits.network.maxQueuedOutputBytes);
        const auto self = shared_from_this(); // the server lets go of it while it closes
        close();
        return;
    }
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
    m_deadlineTimer.cancel();
    m_pending.clear();
    m_inputBudget.give(m_inputTaken);
    m_inputTaken = 0;
    m_assembler.reset();
    if (m_onClosed) {
        auto onClosed = std::move(m_onClosed);
        onClosed(this);
    }
}

} // namespace qp::server
