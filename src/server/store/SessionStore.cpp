/*
 * Keeps login sessions in the sessions table, keyed by ticket hash, through statements prepared
 * once in the constructor and reset after each use, so none stays mid-step between calls. create
 * stores a session and returns its rowid, find reads one back, bindPlayer moves a player onto one
 * session, and saveCounterFloors and deleteIdle refresh last_seen and prune old rows.
 */
#include "server/store/SessionStore.h"

#include "server/store/Database.h"

#include <sqlite3.h>

namespace qp::server {

SessionStore::SessionStore(Database& db)
    : m_db(db), m_insert(db.prepare("INSERT INTO sessions (ticket_hash, player_id, counter_floor, created_at, "
                                    "last_seen) VALUES (?1, ?2, ?3, ?4, ?4)")),
      m_find(db.prepare("SELECT id, player_id, counter_floor FROM sessions WHERE ticket_hash = ?1")),
      m_unbindOthers(db.prepare("UPDATE sessions SET player_id = NULL WHERE player_id = ?1 AND id <> ?2")),
      m_bind(db.prepare("UPDATE sessions SET player_id = ?2, last_seen = ?3 WHERE id = ?1")),
      m_saveFloor(
          db.prepare("UPDATE sessions SET counter_floor = max(counter_floor, ?2), last_seen = ?3 WHERE id = ?1")),
      m_deleteIdle(db.prepare("DELETE FROM sessions WHERE last_seen < ?1")) {}

std::optional<int64_t> SessionStore::create(ByteView ticketHash, int64_t playerId, int64_t counterFloor, int64_t now) {
    m_insert.reset().bindBlob(1, ticketHash).bind(3, counterFloor).bind(4, now);
    // A playerId of 0 or below is stored as NULL, which find turns back into 0.
    if (playerId > 0) {
        m_insert.bind(2, playerId);
    } else {
        m_insert.bindNull(2);
    }
    const bool ok = m_insert.run();
    m_insert.reset();
    if (!ok) {
        return std::nullopt;
    }
    // The connection's latest insert rowid, read right after this insert.
    return sqlite3_last_insert_rowid(m_db.handle());
}

std::optional<StoredSession> SessionStore::find(ByteView ticketHash) {
    m_find.reset().bindBlob(1, ticketHash);
    if (m_find.step() != Statement::Step::Row) {
        m_find.reset();
        return std::nullopt;
    }
    StoredSession session{m_find.int64(0), m_find.isNull(1) ? 0 : m_find.int64(1), m_find.int64(2)};
    m_find.reset();
    return session;
}

bool SessionStore::bindPlayer(int64_t sessionId, int64_t playerId, int64_t now) {
    // Unbinding the other sessions first leaves at most one session naming the player; `id <> ?2`
    // keeps the target session from being cleared.
    m_unbindOthers.reset().bind(1, playerId).bind(2, sessionId);
    bool ok = m_unbindOthers.run();
    m_unbindOthers.reset();
    m_bind.reset().bind(1, sessionId).bind(2, playerId).bind(3, now);
    // Requiring exactly one changed row makes an unknown session id fail even though the UPDATE
    // itself succeeded.
    ok = ok && m_bind.run() && sqlite3_changes(m_db.handle()) == 1;
    m_bind.reset();
    return ok;
}

bool SessionStore::saveCounterFloors(const std::vector<Floor>& floors, int64_t now) {
    for (const Floor& f : floors) {
        // max() in the SQL keeps a stored floor from moving backwards when a lower value arrives.
        m_saveFloor.reset().bind(1, f.sessionId).bind(2, f.floor).bind(3, now);
        const bool ok = m_saveFloor.run();
        m_saveFloor.reset();
        // Stops at the first failure; floors earlier in the list have already been written.
        if (!ok) {
            return false;
        }
    }
    return true;
}

int64_t SessionStore::deleteIdle(int64_t before) {
    m_deleteIdle.reset().bind(1, before);
    const bool ok = m_deleteIdle.run();
    m_deleteIdle.reset();
    return ok ? sqlite3_changes64(m_db.handle()) : -1;
}

} // namespace qp::server
