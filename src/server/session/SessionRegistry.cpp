#include "server/session/SessionRegistry.h"

#include "server/session/Ticket.h"
#include "server/store/SessionStore.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <vector>

namespace qp::server {

SessionRegistry::SessionRegistry(SessionStore& store, std::chrono::milliseconds keepAliveInterval)
    : m_store(store), m_keepAlive(keepAliveInterval) {}

std::optional<SessionRegistry::Opened> SessionRegistry::open(int64_t now) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        ByteSet text = ticket::generate();
        ByteSet hash = ticket::hash(text);
        if (const auto id = m_store.create(hash, now)) {
            auto session = std::make_shared<Session>();
            session->id = *id;
            session->ticketHash = hash;
            m_sessions[hash] = session;
            return Opened{session, std::move(text)};
        }
    }
    spdlog::error("sessions: cannot store a new session");
    return std::nullopt;
}

std::shared_ptr<Session> SessionRegistry::find(ByteView text) {
    if (!ticket::wellFormed(text)) {
        return nullptr;
    }
    ByteSet hash = ticket::hash(text);
    if (const auto it = m_sessions.find(hash); it != m_sessions.end()) {
        return it->second;
    }
    const auto stored = m_store.find(hash);
    if (!stored) {
        return nullptr;
    }
    auto session = std::make_shared<Session>();
    session->id = stored->id;
    session->ticketHash = hash;
    session->playerId = stored->playerId;
    session->counters = CounterWindow(stored->counterFloor);
    session->savedFloor = stored->counterFloor;
    m_sessions[std::move(hash)] = session;
    return session;
}

bool SessionRegistry::logIn(Session& session, int64_t playerId, int64_t now) {
    if (!m_store.bindPlayer(session.id, playerId, now)) {
        return false;
    }
    for (auto& [hash, other] : m_sessions) {
        if (other.get() != &session && other->playerId == playerId) {
            other->playerId = 0;
        }
    }
    session.playerId = playerId;
    return true;
}

bool SessionRegistry::onlineElsewhere(int64_t playerId, const Session& except, Peer::Clock::time_point now) const {
    for (const auto& [hash, session] : m_sessions) {
        if (session.get() == &except || session->playerId != playerId) {
            continue;
        }
        const auto peer = session->peer.lock();
        if (peer && peer->isOpen() && now - peer->lastHeard() <= 2 * m_keepAlive) {
            return true;
        }
    }
    return false;
}

void SessionRegistry::persist(int64_t now) {
    std::vector<SessionStore::Floor> floors;
    for (const auto& [hash, session] : m_sessions) {
        if (session->counters.highest() > session->savedFloor) {
            floors.push_back({session->id, session->counters.highest()});
        }
    }
    if (!m_store.saveCounterFloors(floors, now)) {
        spdlog::error("sessions: cannot store the used request counters");
        return;
    }
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session& session = *it->second;
        session.savedFloor = std::max(session.savedFloor, session.counters.highest());
        const auto peer = session.peer.lock();
        if (!peer || !peer->isOpen()) {
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace qp::server
