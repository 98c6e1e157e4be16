#pragma once

#include "server/session/CounterWindow.h"
#include "text/ByteSet.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace qp::server {

class Peer;

// A session in memory: the row it is stored in (0: not stored, nobody has logged in on it yet),
// the player logged in on it (0: none), the counters it has used, the connection it currently
// speaks through and when it last took a request.
struct Session {
    int64_t id = 0;
    ByteSet ticketHash;
    int64_t playerId = 0;
    CounterWindow counters;
    int64_t savedFloor = 0;
    std::weak_ptr<Peer> peer;
    std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
};

} // namespace qp::server
