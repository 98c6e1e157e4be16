#pragma once

#include "server/store/Statement.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qp::server {

class Database;

struct StoredSession {
    int64_t id = 0;
    int64_t playerId = 0;     // 0: nobody logged in
    int64_t counterFloor = 0; // every request counter up to this one has been used
};

// The sessions table: a session is found by the hash of its ticket (the ticket itself is a
// secret and is never stored). Only sessions that a player logged in on are stored. None of
// these opens a transaction: they run inside a store work.
class SessionStore {
public:
    explicit SessionStore(Database& db);

    // Stores a session with its player and the counters it has used so far.
    std::optional<int64_t> create(ByteView ticketHash, int64_t playerId, int64_t counterFloor, int64_t now);
    std::optional<StoredSession> find(ByteView ticketHash);

    // Logs `playerId` in on the session and out of every other session.
    bool bindPlayer(int64_t sessionId, int64_t playerId, int64_t now);
    // Stores the counter floors of many sessions.
    struct Floor {
        int64_t sessionId;
        int64_t floor;
    };
    bool saveCounterFloors(const std::vector<Floor>& floors, int64_t now);
    // Deletes the sessions last seen before `before`; returns how many, or -1 on failure.
    int64_t deleteIdle(int64_t before);

private:
    Database& m_db;
    Statement m_insert;
    Statement m_find;
    Statement m_unbindOthers;
    Statement m_bind;
    Statement m_saveFloor;
    Statement m_deleteIdle;
};

} // namespace qp::server
