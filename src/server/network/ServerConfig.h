#pragma once

#include "net/PayloadCipher.h"
#include "server/install/Installation.h"
#include "server/network/NetworkLimits.h"
#include "server/security/HashBudget.h"
#include "server/security/LoginThrottle.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qp::server {

struct ServerConfig {
    std::string dataDirectory;
    std::string host = "127.0.0.1";
    uint16_t port = 18920; // 0 picks a free port
    // The client's keep-alive period; a connection silent for two of them is not "online".
    std::chrono::milliseconds keepAliveInterval{300000};
    // A player whose connection closed leaves its place this long after, unless its session
    // resumes on a new connection before (a quick reconnect is no departure and arrival).
    std::chrono::milliseconds departureGrace{3000};
    // How often the used request counters are written to the database.
    std::chrono::milliseconds persistInterval{2000};
    // How long a stop waits for the requests in hand before it closes every connection.
    std::chrono::milliseconds stopDeadline{10000};
    unsigned hashThreads = 0;    // 0: one per core
    unsigned networkThreads = 0; // the threads the connections are spread over; 0: one per core
    // How long a connection's output waits before it is written, so that at a crowded place the
    // pushes of that time go in one write (NetLoop, FlushSchedule, BusyTurn); 0: at once;
    // nothing: set from the load (nothing while the server is quiet).
    std::optional<std::chrono::milliseconds> busyTurn;
    // Whether a network thread hands a run of writes to the kernel in one call (io_uring) where
    // the kernel allows it; else one call per write.
    bool batchedWrites = true;
    // How often the operator's settings and bans are looked up again (admin commands apply after it).
    std::chrono::milliseconds settingsCheckInterval{100};
    NetworkLimits limits;
    // Stored sessions not seen for this long are deleted.
    std::chrono::seconds sessionMaxIdle{std::chrono::hours(7 * 24)};
    // Packets are cipher text, which deflate cannot shrink: the server stores it in the zlib
    // container instead of compressing (the client inflates both alike).
    int sealLevel = PayloadCipher::STORE_LEVEL;
    LoginThrottle::Policy throttle;
    // Password hashes in hand per connection, per address and in total; more are refused at once.
    HashBudget::Limits hashLimits;
    bool handleSignals = false; // SIGINT and SIGTERM stop the server
    // The world file; empty: the one the server was built with.
    std::string worldFile;
    // The picture host: its port (none: the game port + 1, or a free one when that is 0), the
    // folder it serves and the base of the links the server hands out (empty: http://HOST:PORT).
    std::optional<uint16_t> httpPort;
    std::string pictureDirectory = installation::pictureFolder();
    std::string pictureUrl;
};

} // namespace qp::server
