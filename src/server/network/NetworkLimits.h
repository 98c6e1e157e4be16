#pragma once

#include <chrono>
#include <cstddef>

namespace qp::server {

// What one peer, or all of them together, may make the server hold. The defaults suit a game
// server on one machine; each has a command-line option.
struct NetworkLimits {
    // Open connections in total; also kept below the process's descriptor limit (with a reserve
    // for the database, the log and the listening socket), so that a flood of idle connections
    // cannot lock everyone out.
    std::size_t maxConnections = 1000;
    // Open connections from one IP address (players behind one router share an address).
    std::size_t maxConnectionsPerAddress = 64;
    // A connection that has not opened or resumed a session within this time is closed.
    std::chrono::milliseconds sessionDeadline{10000};
    // A message whose first bytes arrived this long ago and that is still unfinished closes
    // the connection.
    std::chrono::milliseconds messageDeadline{30000};
    // Unfinished frames held for one connection, and for all connections together.
    std::size_t maxBufferedBytes = 256u * 1024u;
    std::size_t maxBufferedBytesTotal = 32u * 1024u * 1024u;
    // Replies and pushes queued for one connection; a reader that does not read is dropped.
    std::size_t maxQueuedOutputBytes = 4u * 1024u * 1024u;
    // Output the world has handed to the network threads and they have not taken yet (they are
    // behind); past it the connections read no more requests until the network threads have
    // caught up to half of it.
    std::size_t maxOutputBacklogBytes = 64u * 1024u * 1024u;
    // After a failed accept (out of descriptors, memory) the server waits before it tries again:
    // the first wait, doubled after each further failure up to the longest.
    std::chrono::milliseconds acceptRetryFirst{20};
    std::chrono::milliseconds acceptRetryLongest{1000};
};

} // namespace qp::server
