#pragma once

#include "LatencyHistogram.h"
#include "WalkableMap.h"
#include "text/ByteSet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qp::bench {

// Many players on one thread (epoll, non-blocking sockets), each resuming a stored session by
// its ticket and then behaving like a busy human player: keep-alive "08" every 5 s, a walk to a
// neighbouring place every 15-45 s, a nearby chat line every 10-30 s, a look into the backpack
// every 1-3 min. Connections come from several loopback addresses (127.0.0.2 on).
//
// The run: players connect over `rampSeconds` and enter the game ("04"); once all are in (or
// after `enterLimitSeconds`) a warm-up passes, then the measured window. Chat latency runs from
// the chat request to the push's arrival at each other player at the place (each line carries
// its number); request latency from the request to its reply.
class CrowdLoad {
public:
    struct Player {
        ByteSet idText;
        ByteSet ticket;
        int place = 0; // index into the map; where the store has the character
    };
    struct Options {
        uint16_t port = 0;
        std::vector<Player> players;
        const WalkableMap* map = nullptr;
        int sourceAddresses = 4;
        double rampSeconds = 10;
        double enterLimitSeconds = 120;
        double warmUpSeconds = 5;
        double measureSeconds = 60;
        // After the window, for the pushes of its last lines to arrive (nothing new is measured).
        double drainSeconds = 3;
        // The reads of the sockets one epoll_wait finds readable go to the kernel in one call
        // (io_uring, where it allows), instead of one each.
        bool batchedReads = true;
        std::function<void()> windowStarts;
        std::function<void()> windowEnds;
    };
    struct Result {
        std::size_t players = 0;
        std::size_t in = 0;       // entered the game within the limit
        double lastInSeconds = 0; // from the first connect to the last player in
        std::size_t closed = 0;   // connections the server closed or that failed
        double windowSeconds = 0;
        LatencyHistogram chat, keepAlive, move, backpack, enter;
        // How late this thread did what it had planned, in the window: its own lag, which also
        // delays its reading and so counts in the figures above.
        LatencyHistogram ownLag;
        // Time between two reads that brought a player something, in the window: how often the
        // server writes a connection (a message waits up to that long).
        LatencyHistogram readGap;
        uint64_t chatLines = 0;   // sent in the window
        uint64_t messages = 0;    // received in the window (replies and pushes)
        uint64_t bytes = 0;       // received in the window
        uint64_t unanswered = 0;  // requests without a reply at the end
        double ownCpuSeconds = 0; // this process, in the window
        int fewestAtAPlace = 0;   // players at the emptiest and the most crowded place, at the end
        int mostAtAPlace = 0;
    };

    static Result run(const Options& options);
};

} // namespace qp::bench
