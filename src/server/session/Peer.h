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

    // What a push to a peer reads and counts lies in its first few cache lines (a connection
    // keeps it there). A walk over a crowd asks for them a few recipients ahead, so that the
    // memory's answers overlap instead of coming one after the other.
    static constexpr std::size_t PUSH_BYTES = 192;
    // How many recipients ahead such a walk asks.
    static constexpr std::size_t PREFETCH_AHEAD = 8;
    static void prefetchForPush(const Peer* peer) {
        if (peer != nullptr) {
            const char* at = reinterpret_cast<const char*>(peer);
            for (std::size_t line = 0; line < PUSH_BYTES; line += 64) {
                __builtin_prefetch(at + line, 1);
            }
        }
    }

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

private:
    std::shared_ptr<Session> m_session;
    std::atomic<bool> m_hasSession{false};
    std::string m_address;
};

} // namespace qp::server
