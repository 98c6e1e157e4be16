#pragma once

#include "net/PayloadCipher.h"
#include "text/ByteSet.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qp::bot {

// Load for the server: many bot connections on one thread (Asio), each opening a session,
// logging in and then sending one request back to back, one at a time, as fast as the replies
// come: keep-alive "08", or whatever `code` and `data` say. Counts the replies of a measured
// period after a warm-up; a refusal ("0" or a negative value) counts the connection as failed.
class KeepAliveLoad {
public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 0;
        std::vector<std::pair<ByteSet, ByteSet>> accounts; // one connection per account and password
        ByteSet code = "08";
        // The data of a connection's n-th request (from 0), given the player's id; empty: the id.
        std::function<ByteSet(ByteView id, int64_t n)> data;
        std::chrono::milliseconds warmUp{500};
        std::chrono::milliseconds measure{5000};
        std::chrono::seconds setUpLimit{120};
        // The packets are cipher text; storing them costs the load generator least.
        int sealLevel = PayloadCipher::STORE_LEVEL;
        // Measured periods; between two of them the load pauses (nothing in flight) and
        // `betweenRounds` runs, so that another measurement can take turns with this one.
        int rounds = 1;
        std::function<void()> betweenRounds;
    };

    struct Result {
        std::vector<double> rates; // keep-alive replies per second of each measured period
        int failed = 0;            // connections that could not log in or broke off
        std::string error;         // set when the run could not start
    };

    static Result run(const Options& options);
};

} // namespace qp::bot
