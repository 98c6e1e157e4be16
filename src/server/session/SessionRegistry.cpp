/*
 * Keeps the in-memory map of sessions, keyed by ticket hash, and moves sessions to and from the
 * database only through the store queue. open makes memory-only sessions; find looks in memory and
 * otherwise loads the row, with adopt settling two lookups of the same ticket; logIn finds or
 * creates the row, binds the player and clears that player from every other session in memory.
 * persist writes the counter floors that moved, sometimes deletes idle rows, and then calls
 * forget, which drops closed sessions whose state can be lost or reloaded. Database answers arrive
 * through callbacks, so each one looks the map up again instead of keeping iterators.
 */
#include "server/session/SessionRegistry.h"

#include "protocol/Envelope.h"
#include "server/session/Ticket.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace qp::server {

// The grace for unstored sessions is twice the keep-alive, the same span onlineElsewhere accepts
// as still online.
SessionRegistry::SessionRegistry(StoreQueue& store, std::chrono::milliseconds keepAliveInterval,
                                 std::chrono::seconds storedMaxIdle)
    : m_store(store), m_keepAlive(keepAliveInterval), m_storedMaxIdle(storedMaxIdle),
      m_unstoredGrace(2 * keepAliveInterval) {}

SessionRegistry::Opened SessionRegistry::open() {
    for (;;) {
        ByteSet text = ticket::generate();
        ByteSet hash = ticket::hash(text);
        // A stored session with the same ticket is as unlikely as guessing one (about 2^-60).
        if (m_sessions.count(hash) == 0) {
            // The new session has no id and no player, so forget drops it after the grace unless
            // its connection stays open.
            auto session = std::make_shared<Session>();
            session->ticketHash = hash;
            m_sessions.emplace(std::move(hash), session);
            return Opened{session, std::move(text)};
        }
    }
}

std::shared_ptr<Session> SessionRegistry::findInMemory(ByteView text) const {
    // A malformed ticket is refused before any hashing or lookup.
    if (!ticket::wellFormed(text)) {
        return nullptr;
    }
    const auto it = m_sessions.find(ticket::hash(text));
    return it != m_sessions.end() ? it->second : nullptr;
}

std::shared_ptr<Session> SessionRegistry::adopt(const ByteSet& hash, int64_t id, int64_t playerId, int64_t floor) {
    // Another lookup of the same ticket may have come back first.
    if (const auto it = m_sessions.find(hash); it != m_sessions.end()) {
        return it->second;
    }
    auto session = std::make_shared<Session>();
    session->id = id;
    session->ticketHash = hash;
    session->playerId = playerId;
    // Loading with the stored floor marks every counter at or below it as used, so requests
    // numbered before a restart cannot be replayed.
    session->counters = CounterWindow(floor);
    // savedFloor equal to the loaded floor means nothing has moved yet, so persist writes nothing
    // for this session until a higher counter is accepted.
    session->savedFloor = floor;
    m_sessions.emplace(hash, session);
    return session;
}

// Only a miss in memory costs a database job; the hash is copied into both lambdas since `text` is
// only a view.
void SessionRegistry::find(ByteView text, std::function<void(std::shared_ptr<Session>)> done) {
    if (!ticket::wellFormed(text)) {
        done(nullptr);
        return;
    }
    if (auto session = findInMemory(text)) {
        done(std::move(session));
        return;
    }
    ByteSet hash = ticket::hash(text);
    m_store.run<std::optional<StoredSession>>(
        [hash](Stores& stores) { return stores.sessions.find(hash); },
        [this, hash, done = std::move(done)](std::optional<std::optional<StoredSession>> found) {
            // The outer optional is empty when the job gave no result and the inner one when no
            // row matched; both answer unknown.
            if (!found || !*found) {
                done(nullptr);
                return;
            }
            const StoredSession& stored = **found;
            done(adopt(hash, stored.id, stored.playerId, stored.counterFloor));
        });
}

void SessionRegistry::logIn(const std::shared_ptr<Session>& session, int64_t playerId, int64_t now,
                            std::function<void(bool)> done) {
    const ByteSet hash = session->ticketHash;
    // The floor is the highest counter used so far; a row created below starts with it, so a later
    // resume refuses those counters.
    const int64_t floor = session->counters.highest();
    m_store.run<int64_t>(
        [hash, playerId, floor, now](Stores& stores) {
            // A session is stored at its first login; a second login on it finds the row.
            int64_t id = 0;
            if (const auto stored = stores.sessions.find(hash)) {
                id = stored->id;
            } else if (const auto created = stores.sessions.create(hash, playerId, floor, now)) {
                id = *created;
            } else {
                throw std::runtime_error("cannot store a session");
            }
            if (!stores.sessions.bindPlayer(id, playerId, now)) {
                throw std::runtime_error("cannot log a player in on a session");
            }
            return id;
        },
        [this, session, playerId, floor, done = std::move(done)](std::optional<int64_t> id) {
            // Without an id the session is left exactly as it was, with no player on it.
            if (!id) {
                done(false);
                return;
            }
            session->id = *id;
            // max keeps a higher floor that persist may have saved while this job waited; counters
            // accepted after `floor` was read still count as moved for persist.
            session->savedFloor = std::max(session->savedFloor, floor);
            session->playerId = playerId;
            // A linear pass over every session in memory.
            for (auto& [hash, other] : m_sessions) {
                if (other != session && other->playerId == playerId) {
                    other->playerId = 0;
                    // Logged in elsewhere: a client still connected on this session ends quietly.
                    if (auto peer = other->peer.lock(); peer && peer->isOpen()) {
                        peer->send(envelope::CLASS_CONTROL, "00", "-3");
                    }
                }
            }
            done(true);
        });
}

bool SessionRegistry::onlineElsewhere(int64_t playerId, const Session& except, Peer::Clock::time_point now) const {
    for (const auto& [hash, session] : m_sessions) {
        if (session.get() == &except || session->playerId != playerId) {
            continue;
        }
        const auto peer = session->peer.lock();
        // For example, with a 30 s keep-alive a connection heard 60 s ago still counts and one
        // heard 61 s ago does not.
        if (peer && peer->isOpen() && now - peer->lastHeard() <= 2 * m_keepAlive) {
            return true;
        }
    }
    return false;
}

std::vector<int64_t> SessionRegistry::playersInMemory() const {
    std::vector<int64_t> players;
    for (const auto& [hash, session] : m_sessions) {
        if (session->playerId > 0) {
            players.push_back(session->playerId);
        }
    }
    // Sort then unique, since several sessions in memory may carry the same player.
    std::sort(players.begin(), players.end());
    players.erase(std::unique(players.begin(), players.end()), players.end());
    return players;
}

void SessionRegistry::expel(int64_t playerId) {
    for (auto& [hash, session] : m_sessions) {
        if (session->playerId != playerId) {
            continue;
        }
        // Only memory changes here; no database job is queued.
        session->playerId = 0;
        if (auto peer = session->peer.lock(); peer && peer->isOpen()) {
            peer->send(envelope::CLASS_CONTROL, "00", "-1");
            // Closing after sending lets the -1 message be written before the connection ends.
            peer->closeAfterSending();
        }
    }
}

void SessionRegistry::persist(int64_t now, std::function<void()> done) {
    struct Moved {
        std::shared_ptr<Session> session;
        int64_t floor;
    };
    // Each entry keeps its session alive together with the exact floor sent, so the answer raises
    // savedFloor to what was committed.
    std::vector<Moved> moved;
    std::vector<SessionStore::Floor> floors;
    for (const auto& [hash, session] : m_sessions) {
        // Only stored sessions whose highest counter passed savedFloor are written; an unstored
        // session has no row to write.
        if (session->id > 0 && session->counters.highest() > session->savedFloor) {
            moved.push_back({session, session->counters.highest()});
            floors.push_back({session->id, session->counters.highest()});
        }
    }
    int64_t idleBefore = 0;
    // The idle sweep runs at most once per 60 units of `now`, which is in seconds like
    // storedMaxIdle; for example, with the default 604800 s and now 1000000, rows idle since
    // before 395200 are deleted. idleBefore 0 means no sweep this time.
    if (now - m_lastSweep >= 60) {
        m_lastSweep = now;
        idleBefore = now - m_storedMaxIdle.count();
    }
    // Nothing to write: forget runs at once with storedToo true, since no stored session has
    // counters above its savedFloor.
    if (floors.empty() && idleBefore == 0) {
        forget(true);
        if (done) {
            done();
        }
        return;
    }
    m_store.submit(
        [floors = std::move(floors), now, idleBefore](Stores& stores) {
            if (!stores.sessions.saveCounterFloors(floors, now)) {
                throw std::runtime_error("cannot store the used request counters");
            }
            // A `now` below storedMaxIdle gives a cutoff that is not positive and skips the
            // deletion.
            if (idleBefore > 0) {
                if (const int64_t deleted = stores.sessions.deleteIdle(idleBefore); deleted > 0) {
                    spdlog::info("sessions: {} idle sessions deleted", deleted);
                }
            }
        },
        [this, moved = std::move(moved), done = std::move(done)](bool committed) {
            // Floors are raised only after a commit; otherwise forget(false) keeps every stored
            // session in memory so its unsaved counters are not lost.
            if (committed) {
                for (const Moved& m : moved) {
                    m.session->savedFloor = std::max(m.session->savedFloor, m.floor);
                }
            }
            forget(committed);
            if (done) {
                done();
            }
        });
}

void SessionRegistry::forget(bool storedToo) {
    const auto now = Peer::Clock::now();
    std::size_t unstoredIdle = 0;
    for (const auto& [hash, session] : m_sessions) {
        const auto peer = session->peer.lock();
        // Counts sessions never stored whose connection is gone or closed.
        unstoredIdle += session->id == 0 && (!peer || !peer->isOpen());
    }
    // Over the cap, every unstored idle session is dropped at once, not just the excess.
    const bool crowded = unstoredIdle > MAX_UNSTORED_IDLE;
    std::erase_if(m_sessions, [&](const auto& entry) {
        const Session& session = *entry.second;
        const auto peer = session.peer.lock();
        // An open connection keeps any session, stored or not.
        if (peer && peer->isOpen()) {
            return false;
        }
        if (session.id > 0) {
            // Only once its counters are stored: a resume loads them from the database.
            return storedToo && session.counters.highest() <= session.savedFloor;
        }
        // An unstored session lasts unstoredGrace after lastUsed, for example 60 s with a 30 s
        // keep-alive.
        return crowded || now - session.lastUsed > m_unstoredGrace;
    });
}

} // namespace qp::server
