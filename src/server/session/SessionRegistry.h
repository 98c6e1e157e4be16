#pragma once

#include "server/session/Peer.h"
#include "server/session/Session.h"
#include "text/ByteSet.h"

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

namespace qp::server {

class SessionStore;

// The sessions the server knows: those in memory (with a connection, or recently had one) in
// front of those in the database. A ticket that the database knows is loaded on first use, so
// a session survives reconnects and server restarts.
class SessionRegistry {
public:
    SessionRegistry(SessionStore& store, std::chrono::milliseconds keepAliveInterval);

    struct Opened {
        std::shared_ptr<Session> session;
        ByteSet ticket;
    };
    // A new session, committed; nothing when the database refuses.
    std::optional<Opened> open(int64_t now);

    // The session of `ticket`, from memory or the database; empty when unknown.
    std::shared_ptr<Session> find(ByteView ticket);

    // Logs the player in on `session` and out of every other session (committed first).
    bool logIn(Session& session, int64_t playerId, int64_t now);

    // Whether the player is logged in on another session whose connection is open and was heard
    // from within two keep-alive intervals.
    bool onlineElsewhere(int64_t playerId, const Session& except, Peer::Clock::time_point now) const;

    // Connections that speak for the player (for pushes).
    template <typename F> void forEachPeerOf(int64_t playerId, F&& f) const {
        for (const auto& [hash, session] : m_sessions) {
            if (session->playerId == playerId) {
                if (auto peer = session->peer.lock(); peer && peer->isOpen()) {
                    f(*peer);
                }
            }
        }
    }

    // Stores the counter floors that moved and forgets sessions without a connection.
    void persist(int64_t now);

    std::size_t sizeInMemory() const { return m_sessions.size(); }

private:
    SessionStore& m_store;
    std::chrono::milliseconds m_keepAlive;
    std::unordered_map<ByteSet, std::shared_ptr<Session>> m_sessions; // by ticket hash
};

} // namespace qp::server
