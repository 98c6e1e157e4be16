#include "protocol/GameProtocol.h"

#include "app/ConnectionMonitor.h"
#include "app/SessionState.h"
#include "net/RequestClient.h"
#include "protocol/Envelope.h"
#include "protocol/ResponseDispatcher.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <optional>

namespace qp {
namespace {

// Worker threads block in sends and connects; enough of them that one slow connect does not
// hold back the others.
constexpr int MAX_WORKERS = 16;

// How long shutdown waits for the workers before it goes on closing the connection. A stopping
// protocol calls off connects in progress and refuses new sends, so workers end well within it;
// the destructor still waits for any that remain, so none outlives what it uses.
constexpr int STOP_GRACE_MS = 1000;

} // namespace

GameProtocol::GameProtocol(SessionState& session, ResponseDispatcher& dispatcher, ConnectionMonitor& monitor)
    : m_session(session), m_dispatcher(dispatcher), m_monitor(monitor) {
    m_workers.setMaxThreadCount(MAX_WORKERS);
    m_sends.setMaxThreadCount(1);
}

GameProtocol::~GameProtocol() {
    m_stopping = true;
    m_wake.notify_all();
    m_sends.waitForDone();
    m_workers.waitForDone();
}

bool GameProtocol::send(ByteView cls, ByteView code, ByteView data) {
    return send(cls, code, data, Sender::Anyone);
}

bool GameProtocol::send(ByteView cls, ByteView code, ByteView data, Sender sender) {
    if (m_stopping) {
        return false; // shutting down: nothing may open the connection again
    }
    // While the reconnect loop owns the line only its own keep-alive goes out. Asked before the
    // client: while the drop is being delivered the client still counts as open, and a packet
    // handed to it then would be lost with the old connection though the send said it went.
    if (m_reconnecting && sender != Sender::ReconnectLoop) {
        return false;
    }
    std::optional<ByteSet> trailer;
    if (cls != envelope::CLASS_CONTROL) {
        trailer = envelope::trailer(m_session.serverTicketText(), m_session.nextRequestCounter());
    }
    const ByteSet wire = envelope::seal(
        envelope::buildPlain(cls, code, data, trailer ? std::optional<ByteView>(*trailer) : std::nullopt));
    m_session.lastPacket.set(wire);

    RequestClient& client = *m_session.client;
    const uint64_t failuresBefore = m_connectFailures.load();
    if (client.send(wire)) {
        return true;
    }
    if (m_reconnecting) {
        return false; // the reconnect loop is the only one that connects while the line is down
    }
    {
        // Whoever comes second finds the client open and only resends; or finds that the connect
        // it waited for failed, and fails with it instead of trying its own.
        std::lock_guard lock(m_connectMutex);
        if (m_stopping) {
            return false;
        }
        if (client.isClosed()) {
            if (m_connectFailures.load() != failuresBefore) {
                return false;
            }
            if (!connectClient()) {
                ++m_connectFailures;
                m_monitor.set(ConnectionMonitor::State::Offline);
                return false; // nothing went out: the caller shows its failure message
            }
            m_monitor.set(ConnectionMonitor::State::Connected);
            if (m_session.loggedIn) {
                startKeepAlive();
            }
        }
    }
    return client.send(wire);
}

bool GameProtocol::request(ByteView code, ByteView data) {
    return send(envelope::CLASS_REQUEST, code, data);
}

bool GameProtocol::control(ByteView code, ByteView data) {
    return send(envelope::CLASS_CONTROL, code, data);
}

bool GameProtocol::connectClient() {
    const bool connected = m_session.client->connect(
        m_session.server.port, m_session.server.address, [this](ClientEvent* event) { onEvent(event); }, &m_stopping);
    if (connected) {
        std::lock_guard lock(m_waitMutex);
        m_heard = false;
        m_dropped = false;
        m_connectedAt = std::chrono::steady_clock::now();
    }
    return connected;
}

void GameProtocol::onEvent(ClientEvent* event) {
    RequestClient& client = *m_session.client;
    switch (client.status(event)) {
    case 0:
        // The connection is gone. While this event is delivered the client still counts as
        // open; a logged-in player's client comes back by itself, anyone else's on the next send.
        {
            std::lock_guard lock(m_waitMutex);
            m_dropped = true;
        }
        m_wake.notify_all();
        m_monitor.set(ConnectionMonitor::State::Offline);
        if (m_session.loggedIn && !m_session.orderedToLeave && !m_stopping) {
            startReconnecting();
        }
        break;
    case 1: {
        {
            std::lock_guard lock(m_waitMutex);
            m_heard = true;
        }
        m_wake.notify_all();
        ByteSet packet;
        if (client.fetch(event, packet)) {
            m_dispatcher.dispatch(packet);
        }
        break;
    }
    default:
        break;
    }
}

bool GameProtocol::sendKeepAlive() {
    return sendKeepAlive(Sender::Anyone);
}

bool GameProtocol::sendKeepAlive(Sender sender) {
    return send(envelope::CLASS_REQUEST, KEEPALIVE_CODE, m_session.sessionTokenText(), sender);
}

void GameProtocol::startKeepAlive() {
    startWorker([this] { sendKeepAlive(); });
}

void GameProtocol::startWorker(std::function<void()> work) {
    if (m_stopping) {
        return;
    }
    m_workers.start(std::move(work));
}

void GameProtocol::queueSend(std::function<void()> work) {
    if (m_stopping) {
        return;
    }
    m_sends.start(std::move(work));
}

void GameProtocol::setReconnectListener(std::function<void()> listener) {
    std::lock_guard lock(m_waitMutex);
    m_reconnected = std::move(listener);
}

void GameProtocol::startReconnecting() {
    if (m_reconnecting.exchange(true)) {
        return;
    }
    {
        // A connection that held for a while was a good line: start again from the shortest wait.
        // One that dropped at once (a server that accepts and closes) keeps the waits growing.
        std::lock_guard lock(m_waitMutex);
        if (std::chrono::steady_clock::now() - m_connectedAt >= STABLE_AFTER) {
            m_backoff.reset();
        }
    }
    startWorker([this] { reconnectLoop(); });
}

bool GameProtocol::pause(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_waitMutex);
    return !m_wake.wait_for(lock, wait, [this] { return m_stopping || m_session.orderedToLeave; });
}

// After the keep-alive that resumes the session: has the server answered anything?
bool GameProtocol::waitForAnswer() {
    std::unique_lock lock(m_waitMutex);
    m_wake.wait_for(lock, ANSWER_TIMEOUT,
                    [this] { return m_heard || m_dropped || m_stopping || m_session.orderedToLeave; });
    return m_heard && !m_stopping && !m_session.orderedToLeave;
}

void GameProtocol::reconnectLoop() {
    RequestClient& client = *m_session.client;
    for (;;) {
        std::chrono::milliseconds wait;
        {
            std::lock_guard lock(m_waitMutex);
            wait = m_backoff.next();
        }
        m_monitor.set(ConnectionMonitor::State::Offline, static_cast<int>((wait.count() + 999) / 1000));
        if (!pause(wait)) {
            break;
        }
        m_monitor.set(ConnectionMonitor::State::Connecting);
        bool connected = false;
        {
            std::lock_guard lock(m_connectMutex);
            if (m_stopping || m_session.orderedToLeave) {
                break;
            }
            connected = !client.isClosed() || connectClient();
        }
        if (connected && sendKeepAlive(Sender::ReconnectLoop) && waitForAnswer()) {
            m_reconnecting = false;
            m_monitor.set(ConnectionMonitor::State::Connected);
            std::function<void()> listener;
            {
                std::lock_guard lock(m_waitMutex);
                listener = m_reconnected;
            }
            if (listener) {
                listener();
            }
            return;
        }
        if (connected) {
            client.disconnect(); // connected but silent: try again later
        }
        ++m_connectFailures;
    }
    m_reconnecting = false;
    m_monitor.set(ConnectionMonitor::State::Offline);
}

void GameProtocol::stopWorkers() {
    m_stopping = true;
    m_wake.notify_all();
    m_sends.clear(); // queued sends that have not started would only fail
    const QDeadlineTimer deadline(STOP_GRACE_MS);
    m_sends.waitForDone(static_cast<int>(deadline.remainingTime()));
    m_workers.waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
}

} // namespace qp
