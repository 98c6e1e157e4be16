#pragma once

#include "server/session/Peer.h"
#include "server/session/Session.h"
#include "text/ByteSet.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qp::server {

class StoreQueue;

// The sessions the server knows, on the network thread. A new session lives in memory only; it
// is stored when a player logs in on it (with the counters it has used), so connections that
// never log in leave nothing in the database. A stored ticket is loaded on first use, so a
// logged-in session survives reconnects and server restarts. Every database access goes through
// the store's queue.
//
// Memory: a session stays while its connection is open. A stored one is forgotten once its
// connection is gone and its counters are stored; one that was never stored is kept for
// `unstoredGrace` after its last request (a client that reconnects picks it up again), at most
// MAX_UNSTORED_IDLE of them. Stored sessions not seen for `storedMaxIdle` are deleted.
class SessionRegistry {
public:
    static constexpr std::size_t MAX_UNSTORED_IDLE = 100000;
    // Stored sessions idle this long are deleted: a client opens a new session at every start,
    // and a playing client is heard from at every keep-alive.
    static constexpr std::chrono::hours DEFAULT_STORED_MAX_IDLE{7 * 24};

    SessionRegistry(StoreQueue& store, std::chrono::milliseconds keepAliveInterval,
                    std::chrono::seconds storedMaxIdle = DEFAULT_STORED_MAX_IDLE);

    struct Opened {
        std::shared_ptr<Session> session;
        ByteSet ticket;
    };
    // A new session, in memory only.
    Opened open();

    // The session of `ticket` if it is in memory.
    std::shared_ptr<Session> findInMemory(ByteView ticket) const;
    // The session of `ticket`, from memory or the database; `done` gets nothing when unknown.
    void find(ByteView ticket, std::function<void(std::shared_ptr<Session>)> done);

    // Logs the player in on `session` and out of every other session; `done(true)` once it is
    // committed. A session still logged in on an open connection is told with DF0003 "00" -3.
    void logIn(const std::shared_ptr<Session>& session, int64_t playerId, int64_t now, std::function<void(bool)> done);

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
    // The players logged in on a session in memory.
    std::vector<int64_t> playersInMemory() const;
    // A banned player: every connection speaking for it gets DF0003 "00" -1 and is closed, and its
    // sessions in memory are logged out (the ban itself logs them out in the database).
    void expel(int64_t playerId);

    // Stores the counter floors that moved, deletes stored sessions idle too long and forgets
    // sessions as described above. `done` runs after the commit (also when nothing was stored).
    void persist(int64_t now, std::function<void()> done = {});

    std::size_t sizeInMemory() const { return m_sessions.size(); }

private:
    std::shared_ptr<Session> adopt(const ByteSet& hash, int64_t id, int64_t playerId, int64_t floor);
    void forget(bool storedToo);

    StoreQueue& m_store;
    std::chrono::milliseconds m_keepAlive;
    std::chrono::seconds m_storedMaxIdle;
    std::chrono::milliseconds m_unstoredGrace;
    int64_t m_lastSweep = 0;
    std::unordered_map<ByteSet, std::shared_ptr<Session>> m_sessions; // by ticket hash
};

} // namespace qp::server
