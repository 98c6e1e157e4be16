#pragma once

#include "text/ByteSet.h"

#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qp {

class ResponseDispatcher;
class SessionState;
struct ClientEvent;

// Turns a request (class, two-digit code, data) into one sealed packet for the request client,
// connecting when the client is closed; and hands every event of the request client to the
// dispatcher. Safe to call from any thread.
class GameProtocol {
public:
    static constexpr ByteView KEEPALIVE_CODE = "08";

    GameProtocol(SessionState& session, ResponseDispatcher& dispatcher);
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

private:
    bool connectClient();

    SessionState& m_session;
    ResponseDispatcher& m_dispatcher;
    std::mutex m_connectMutex;
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_connectFailures{0};
    QThreadPool m_workers;
    QThreadPool m_sends; // one thread
};

} // namespace qp
