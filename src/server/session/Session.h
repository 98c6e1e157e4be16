#pragma once

#include "server/session/CounterWindow.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <memory>

namespace qp::server {

class Peer;

// A session in memory: the row it is stored in, the player logged in on it (0: none), the
// counters it has used and the connection it currently speaks through.
struct Session {
    int64_t id = 0;
    ByteSet ticketHash;
    int64_t playerId = 0;
    CounterWindow counters;
    int64_t savedFloor = 0;
    std::weak_ptr<Peer> peer;
};

} // namespace qp::server
