#include "server/network/Connection.h"

#include "net/Asio.h"
#include "protocol/Envelope.h"
#include "server/log/LogThrottle.h"
#include "server/network/ByteBudget.h"
#include "server/requests/Request.h"
#include "server/requests/RequestRouter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/socket.h>
#include <sys/uio.h>

namespace qp::server {
namespace {

// Peers can close connections at will: each kind of reason is logged a few times a minute.
LogThrottle g_badInputLog;
LogThrottle g_limitLog;
LogThrottle g_deadlineLog;

} // namespace

Connection::Connection(asio::ip::tcp::socket socket, std::string address, NetLoop& loop, RequestRouter& router,
                       Limits limits, ByteBudget& inputBudget, std::function<void(Connection&)> onClosed)
    : m_account(OutputAccount::make(*this, loop, limits.network.maxQueuedOutputBytes)), m_loop(loop), m_router(router),
      m_limits(limits), m_socket(std::move(socket)), m_inputBudget(inputBudget), m_onClosed(std::move(onClosed)),
      m_deadlineTimer(m_socket.get_executor()) {
    std::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    setAddress(std::move(address));
    setPushInlet(m_account.get());
}

void Connection::start() {
    std::error_code ignored;
    m_socket.non_blocking(true, ignored); // a write takes what fits and returns
    armDeadline();
    readMore();
}

// ---- what the world asks, on the world's thread

void Connection::ask(NetLoop::Delivery::Op op, SharedBytes shared, ByteSet plain) {
    auto self = shared_from_this();
    if (!m_loop.world().get_executor().running_in_this_thread()) {
        // Asked on another thread (a reply let go elsewhere): through the world's thread, so that
        // it keeps its place among everything else the world asks of this connection.
        asio::post(m_loop.world(),
                   [self = std::move(self), op, shared = std::move(shared), plain = std::move(plain)]() mutable {
                       self->ask(op, std::move(shared), std::move(plain));
                   });
        return;
    }
    NetLoop::Delivery delivery{std::move(self), op, std::move(shared), std::move(plain), {}};
    if (const std::size_t bytes = delivery.outputBytes(); bytes > 0 && !m_account->mayAsk(bytes)) {
        return;
    }
    m_loop.fromWorld(std::move(delivery));
}

void Connection::send(ByteView cls, ByteView code, ByteView data) {
    if (isOpen()) {
        // Sealed (compressed) on the network thread, not the world's.
        // Pushes gather over the busy turn; answers and the session's messages go at once.
        const auto op = cls == envelope::CLASS_PUSH ? NetLoop::Delivery::Op::Plain : NetLoop::Delivery::Op::Reply;
        ask(op, {}, envelope::buildPlain(cls, code, data, std::nullopt));
    }
}

void Connection::sendShared(const SharedBytes& wire, PushPace pace) {
    if (!isOpen()) {
        return;
    }
    if (!m_loop.world().get_executor().running_in_this_thread()) {
        // As ask: through the world's thread, in order with everything else it asks.
        asio::post(m_loop.world(), [self = shared_from_this(), wire, pace] { self->sendShared(wire, pace); });
        return;
    }
    m_account->push(wire, pace);
}

void Connection::closeAfterSending() {
    ask(NetLoop::Delivery::Op::Stop);
}

void Connection::beginRequest() {
    ask(NetLoop::Delivery::Op::Begin);
}

void Connection::endRequest() {
    ask(NetLoop::Delivery::Op::End);
}

// ---- the loop's thread

void Connection::take(NetLoop::Delivery& delivery) {
    using Op = NetLoop::Delivery::Op;
    switch (delivery.op) {
    case Op::Plain:
    case Op::Reply:
        if (m_open) {
            const std::size_t charge = delivery.outputBytes();
            ByteSet wire = envelope::seal(delivery.plain, m_limits.sealLevel);
            if (wire.empty()) {
                spdlog::error("connection: cannot seal a message");
                settle(charge);
                return;
            }
            LoopBytes* sealed = LoopBytes::hold(std::make_shared<const ByteSet>(std::move(wire)));
            queue(*sealed, charge, delivery.op == Op::Reply ? NetLoop::Flush::Urgent : NetLoop::Flush::Soon);
            sealed->release();
        }
        return;
    case Op::Drop:
        close();
        return;
    case Op::Many: // NetLoop::take hands these out one by one (takeShared)
    case Op::Release:
        return;
    case Op::Begin:
        ++m_inHand;
        return;
    case Op::End:
        --m_inHand;
        break;
    case Op::Routed:
        --m_atWorld;
        break;
    case Op::Stop:
        stopReading();
        return;
    }
    if (m_stopping) {
        closeWhenIdle();
    }
}

void Connection::takeShared(LoopBytes& wire, std::size_t charge, NetLoop::Flush when) {
    if (m_open) {
        queue(wire, charge, when);
    }
}

void Connection::readMore() {
    if (!m_open || m_stopping) {
        return;
    }
    if (!m_loop.mayRead()) {
        m_loop.pauseReading(shared_from_this());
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
    if (!m_inputBudget.resize(m_inputTaken, buffered)) {
        // Its share is back in the budget already: another connection asking now is not
        // refused for it.
        g_limitLog.warn("connection {}: unfinished input of all connections is at its limit ({} bytes), closed",
                        address(), m_inputBudget.limit());
        return false;
    }
    return true;
}

Peer::Clock::time_point Connection::deadline() const {
    auto at = Clock::time_point::max();
    if (!hasSession()) {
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
    if (!hasSession() && now >= m_openedAt + m_limits.network.sessionDeadline) {
        if (m_inHand > 0 || m_atWorld > 0) {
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
        m_lastHeard.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        // The world takes the messages of one connection in the order they came; until it has
        // taken this one, the connection counts it as in hand.
        ++m_atWorld;
        asio::post(m_loop.world(), [self = shared_from_this(), request = std::move(*request)]() mutable {
            self->m_router.route(self, std::move(request));
            self->ask(NetLoop::Delivery::Op::Routed);
        });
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

void Connection::queue(LoopBytes& body, std::size_t charge, NetLoop::Flush when) {
    Piece piece;
    if (framing::fitsOneFrame(body.bytes().size())) {
        piece.number = static_cast<uint16_t>(m_numbers.advance());
        body.retain();
        piece.body = &body;
    } else {
        // Longer than one frame: its frames are built for this connection alone.
        piece.body = LoopBytes::hold(std::make_shared<const ByteSet>(framing::frameBody(m_numbers.next(), body.bytes())));
    }
    m_queued.charge += charge;
    m_queued.pieces.push_back(piece);
    // The cap was checked when the world asked (ask).
    switch (when) {
    case NetLoop::Flush::Urgent:
        if (!m_flushUrgent) {
            m_flushUrgent = true;
            m_loop.flushUrgent(this);
        }
        return;
    case NetLoop::Flush::Soon:
        if (!m_flushSoon) {
            m_flushSoon = true;
            m_loop.flushSoon(this);
        }
        return;
    case NetLoop::Flush::Later:
        // A write on its way sooner takes it along.
        if (!m_flushUrgent && !m_flushSoon && !m_flushLater) {
            m_flushLater = true;
            m_loop.flushLater(this);
        }
        return;
    }
}

void Connection::flush() {
    NetLoop::WriteRoom& room = m_loop.writeRoom();
    if (beginWrite(room)) {
        endWrite(room, std::nullopt);
    }
}

bool Connection::beginWrite(NetLoop::WriteRoom& room) {
    m_flushSoon = false;
    m_flushUrgent = false;
    m_flushLater = false;
    ++m_writesBegun;
    // A write still going (the socket full, or begun in this run) takes what is queued after it.
    if (!m_open || m_writeInFlight || !m_writing.pieces.empty() || m_queued.pieces.empty()) {
        return false;
    }
    m_writing.swap(m_queued);
    room.prefixes.clear();
    room.buffers.clear();
    // The frame headers and tags, all in one buffer, before any address into it is taken.
    for (Piece& piece : m_writing.pieces) {
        if (piece.number != 0) {
            const auto digits = framing::numberDigits(piece.number);
            piece.prefixAt = static_cast<uint32_t>(room.prefixes.size());
            framing::appendSingleFramePrefix(room.prefixes, ByteView(digits.data(), digits.size()),
                                             piece.body->bytes().size());
            piece.prefixBytes = static_cast<uint16_t>(room.prefixes.size() - piece.prefixAt);
        }
    }
    for (const Piece& piece : m_writing.pieces) {
        if (piece.prefixBytes > 0) {
            room.buffers.push_back({room.prefixes.data() + piece.prefixAt, piece.prefixBytes});
        }
        room.buffers.push_back({const_cast<char*>(piece.body->bytes().data()), piece.body->bytes().size()});
    }
    room.message = {};
    room.message.msg_iov = room.buffers.data();
    room.message.msg_iovlen = std::min(room.buffers.size(), MAX_GATHERED);
    return true;
}

void Connection::endWrite(NetLoop::WriteRoom& room, std::optional<ssize_t> first) {
    std::size_t at = 0;
    const Sent sent = sendGathered(room.buffers, at, first);
    if (sent == Sent::Part) {
        keepRest(room, at);
    }
    if (afterSend(sent) && m_stopping) {
        closeWhenIdle();
    }
}

// Gathered writes of `buffers` from `at` on, at once, each of up to MAX_GATHERED pieces (Asio's
// own gathered write stops at 64 and finishes the rest through a completion handler); once the
// socket takes less than it was offered, it is full: `at` and the piece there say where the rest
// begins. `first`: what the first of them gave (bytes, or -errno) when it is made already (a
// write in a loop's run, NetLoop::writeRun).
Connection::Sent Connection::sendGathered(std::vector<iovec>& buffers, std::size_t& at, std::optional<ssize_t> first) {
    const int fd = m_socket.native_handle();
    while (at < buffers.size()) {
        const std::size_t end = std::min(buffers.size(), at + MAX_GATHERED);
        ssize_t sent;
        int error = 0;
        if (first) {
            sent = *first;
            first.reset();
            if (sent < 0) {
                error = static_cast<int>(-sent);
                sent = -1;
            }
        } else {
            msghdr message{};
            message.msg_iov = buffers.data() + at;
            message.msg_iovlen = end - at;
            sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
            error = sent < 0 ? errno : 0;
        }
        if (sent < 0 && error == EINTR) {
            continue;
        }
        if (sent < 0 && error != EAGAIN && error != EWOULDBLOCK) {
            return Sent::Failed;
        }
        std::size_t left = sent < 0 ? 0 : static_cast<std::size_t>(sent);
        while (left > 0 && left >= buffers[at].iov_len) {
            left -= buffers[at].iov_len;
            ++at;
        }
        if (left > 0) {
            iovec& partly = buffers[at];
            partly.iov_base = static_cast<char*>(partly.iov_base) + left;
            partly.iov_len -= left;
        }
        if (at < end) {
            return Sent::Part;
        }
    }
    return Sent::All;
}

// The socket is full: what is left of the write moves from the loop's room into the connection,
// its headers with it, until the socket has room again.
void Connection::keepRest(const NetLoop::WriteRoom& room, std::size_t at) {
    m_restPrefixes.assign(room.prefixes);
    const auto roomStart = reinterpret_cast<std::uintptr_t>(room.prefixes.data());
    const auto roomEnd = roomStart + room.prefixes.size();
    m_buffers.assign(room.buffers.begin() + static_cast<std::ptrdiff_t>(at), room.buffers.end());
    for (iovec& buffer : m_buffers) {
        const auto base = reinterpret_cast<std::uintptr_t>(buffer.iov_base);
        if (base >= roomStart && base < roomEnd) {
            buffer.iov_base = m_restPrefixes.data() + (base - roomStart);
        }
    }
    m_bufferAt = 0;
}

// True when everything was written; otherwise the connection is closed (the socket failed) or
// waits for room.
bool Connection::afterSend(Sent sent) {
    switch (sent) {
    case Sent::All:
        settle(m_writing.charge);
        m_writing.clear();
        if (m_buffers.capacity() > 0) {
            // The rest of a write the socket did not take whole is out.
            m_buffers = {};
            m_restPrefixes = {};
        }
        return true;
    case Sent::Failed:
        m_writing.clear();
        close();
        return false;
    case Sent::Part:
        waitForRoom();
        return false;
    }
    return false;
}

// The rest of a write the socket did not take whole.
bool Connection::writeSome() {
    return afterSend(sendGathered(m_buffers, m_bufferAt));
}

void Connection::waitForRoom() {
    m_writeInFlight = true;
    m_socket.async_wait(asio::socket_base::wait_write, [self = shared_from_this()](const std::error_code& error) {
        self->m_writeInFlight = false;
        if (error || !self->m_open) {
            self->m_writing.clear();
            self->close();
            return;
        }
        if (self->writeSome()) {
            self->flush();
            if (self->m_stopping) {
                self->closeWhenIdle();
            }
        }
    });
}

void Connection::settle(std::size_t charge) {
    m_outputSettled += charge;
    m_outputDone.store(m_outputSettled, std::memory_order_relaxed);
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

bool Connection::idle() const {
    return m_inHand <= 0 && m_atWorld <= 0 && !m_writeInFlight && m_queued.pieces.empty();
}

void Connection::closeWhenIdle() {
    if (m_open && idle()) {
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
    m_queued.clear(); // what is being written stays until its write ends
    m_inputBudget.release(m_inputTaken);
    m_assembler.reset();
    if (m_onClosed) {
        auto onClosed = std::move(m_onClosed);
        onClosed(*this);
    }
}

} // namespace qp::server
