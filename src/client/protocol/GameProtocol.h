#pragma once

#include "text/ByteSet.h"

#include "net/Backoff.h"

#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qp {

class ConnectionMonitor;
class ResponseDispatcher;
class SessionState;
struct ClientEvent;

// Turns a request (class, two-digit code, data) into one sealed packet for the request client,
// connecting when the client is closed; and hands every event of the request client to the
// dispatcher. Safe to call from any thread.
//
// When the line drops while the player is logged in, it reconnects by itself: waits from
// Backoff (1 s doubling to 30 s, with jitter), connects, resumes the session with the keep-alive
// and, once the server has answered, calls the reconnect listener so that the windows ask again
// for what they show. Meanwhile sends fail at once (the windows keep what the player typed) and
// the monitor tells the player the state of the line. An order of the server to leave
// (SessionState::orderedToLeave), or shutdown, ends the tries.
class GameProtocol {
public:
    static constexpr ByteView KEEPALIVE_CODE = "08";
    // How long a new connection may stay silent after the keep-alive before it counts as dead.
    static constexpr std::chrono::milliseconds ANSWER_TIMEOUT{15000};
    // A connection that lived at least this long starts the waits from the shortest again.
    static constexpr std::chrono::seconds STABLE_AFTER{30};

    GameProtocol(SessionState& session, ResponseDispatcher& dispatcher, ConnectionMonitor& monitor);
    ~GameProtocol();

    GameProtocol(const GameProtocol&) = delete;
    GameProtocol& operator=(const GameProtocol&) = delete;

    // Header, separator, data and, except for DF0003, separator and the trailer
    // "ticket|counter" with the next request counter; sealed and queued. A closed client is
    // connected first (one connect however many senders find it closed; when it fails, every
    // sender that waited for it fails too), with a keep-alive started when logged in. True when
    // the request client accepted the packet; false when it could not even connect (a connect
    // fails after RequestClient::CONNECT_TIMEOUT) or the protocol is stopping.
    bool send(ByteView cls, ByteView code, ByteView data);
    bool request(ByteView code, ByteView data); // DF0001
    bool control(ByteView code, ByteView data); // DF0003

    // The request client's callback; runs on its dispatch thread.
    void onEvent(ClientEvent* event);

    // Request "08" with the session token.
    bool sendKeepAlive();
    // The same on a worker thread.
    void startKeepAlive();

    // Runs `work` on a short-lived worker thread (sends that must not hold their caller).
    void startWorker(std::function<void()> work);
    // Runs `work` on the one send thread: what is queued here runs one after the other, in the
    // order queued, so requests a window sends in the background leave in the order it sent them.
    void queueSend(std::function<void()> work);
    // Refuses new workers and sends, calls off connects in progress and waits up to a second
    // for the running workers: part of shutdown. The destructor waits for any that remain.
    void stopWorkers();

    // Called on a worker once a reconnect has been answered by the server.
    void setReconnectListener(std::function<void()> listener);
    bool isReconnecting() const { return m_reconnecting; }

private:
    enum class Sender { Anyone, ReconnectLoop };
    bool send(ByteView cls, ByteView code, ByteView data, Sender sender);
    bool sendKeepAlive(Sender sender);
    bool connectClient();
    void startReconnecting();
    void reconnectLoop();
    // Waits `wait` or until the protocol stops; false when it stopped.
    bool pause(std::chrono::milliseconds wait);
    bool waitForAnswer();

    SessionState& m_session;
    ResponseDispatcher& m_dispatcher;
    ConnectionMonitor& m_monitor;
    std::mutex m_connectMutex;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_reconnecting{false};

    std::mutex m_waitMutex; // guards what follows; the reconnect loop waits on m_wake
    std::condition_variable m_wake;
    bool m_heard = false;   // a message arrived on the current connection
    bool m_dropped = false; // the current connection is gone
    std::chrono::steady_clock::time_point m_connectedAt;
    Backoff m_backoff;
    std::function<void()> m_reconnected;

    std::atomic<uint64_t> m_connectFailures{0};
    QThreadPool m_workers;
    QThreadPool m_sends; // one thread
};

} // namespace qp
