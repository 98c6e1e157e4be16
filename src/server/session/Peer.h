#pragma once

#include "text/ByteSet.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qp::server {

struct Session;

// Bytes written once and shared by every connection they go to (a push to a place).
using SharedBytes = std::shared_ptr<const ByteSet>;

// How soon a push must reach its player while the server is busy (quiet, everything goes at
// once). Soon: a line someone said, within the network thread's busy turn. Later: news nobody
// waits on (who came or went): it goes along with the connection's next write, or on its own
// after a few turns, so that it seldom costs a write of its own.
enum class PushPace : uint8_t { Soon, Later };

// A connection's way in for pushes to a crowd (Presence::pushToPlace). It is a few bytes kept
// apart from the connection, next to the other connections' in dense memory, with everything
// the world's thread reads and counts for one push; so a walk over a place reads these one after
// another instead of ten thousand connections' own memory (a cache miss each). The world's
// thread only; everything it queues keeps its order with what the connection's own methods ask.
class PushInlet {
public:
    // As Peer::sendShared, on the world's thread.
    virtual void push(const SharedBytes& wire, PushPace pace) = 0;

    // A walk over a crowd asks for the inlets a few recipients ahead, so that the memory's
    // answers overlap instead of coming one after the other.
    static constexpr std::size_t PREFETCH_AHEAD = 8;
    static void prefetch(const PushInlet* inlet) {
        if (inlet != nullptr) {
            __builtin_prefetch(inlet, 1);
        }
    }

protected:
    ~PushInlet() = default;
};

// One connected client as the request handlers see it: somewhere to send messages, whether it
// is still connected, when it was last heard from, and the session it speaks for.
//
// The game's state lives on the world's thread and a connection on its network thread. Every
// method here may be called on the world's thread; what it asks of the connection is carried
// to the connection's own thread in the order it was asked. isOpen, lastHeard, hasSession and
// address may be read on any thread.
class Peer {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Peer() = default;

    // Queues one message (class, code, data) for the client; nothing happens once it is closed.
    virtual void send(ByteView cls, ByteView code, ByteView data) = 0;
    // Queues a message sealed already (envelope::seal), so that one push to many connections is
    // sealed once and its bytes are shared.
    virtual void sendShared(const SharedBytes& wire, PushPace pace) = 0;
    virtual bool isOpen() const = 0;
    // Reads nothing more and closes once the requests in hand are answered and written.
    virtual void closeAfterSending() = 0;
    virtual Clock::time_point lastHeard() const = 0;

    // Requests being worked on (a reply still to come); a stopping server waits for them.
    virtual void beginRequest() = 0;
    virtual void endRequest() = 0;

    // Its PushInlet, when it has one (a peer that has none gets pushes through sendShared). Set
    // when it is made; lives as long as the peer.
    PushInlet* pushInlet() const { return m_pushInlet; }

    // The world's thread only.
    const std::shared_ptr<Session>& session() const { return m_session; }
    void setSession(std::shared_ptr<Session> session) {
        m_session = std::move(session);
        m_hasSession.store(m_session != nullptr, std::memory_order_release);
    }
    // Whether a session speaks through it (any thread).
    bool hasSession() const { return m_hasSession.load(std::memory_order_acquire); }

    // The client's IP address as text (login budgets are kept per address); set before the
    // connection is shared.
    const std::string& address() const { return m_address; }
    void setAddress(std::string address) { m_address = std::move(address); }

protected:
    void setPushInlet(PushInlet* inlet) { m_pushInlet = inlet; }

private:
    PushInlet* m_pushInlet = nullptr;
    std::shared_ptr<Session> m_session;
    std::atomic<bool> m_hasSession{false};
    std::string m_address;
};

} // namespace qp::server
