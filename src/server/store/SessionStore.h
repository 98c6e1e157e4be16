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
// secret and is never stored).
class SessionStore {
public:
    explicit SessionStore(Database& db);

    std::optional<int64_t> create(ByteView ticketHash, int64_t now);
    std::optional<StoredSession> find(ByteView ticketHash);

    // Logs `playerId` in on the session and out of every other session, in one transaction.
    bool bindPlayer(int64_t sessionId, int64_t playerId, int64_t now);
    // Stores the counter floors of many sessions in one transaction (one disk sync).
    struct Floor {
        int64_t sessionId;
        int64_t floor;
    };
    bool saveCounterFloors(const std::vector<Floor>& floors, int64_t now);

private:
    Database& m_db;
    Statement m_insert;
    Statement m_find;
    Statement m_unbindOthers;
    Statement m_bind;
    Statement m_saveFloor;
};

} // namespace qp::server
