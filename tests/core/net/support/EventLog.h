#pragma once

#include "net/RequestClient.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace qp::test {

using namespace std::chrono_literals;

// Records what a RequestClient's callback receives (copied out with status/fetch, as the
// program does) and lets a test wait for it.
class EventLog {
public:
    struct Seen {
        int status = -1;
        ByteSet data;
        ByteSet number;
    };
    // Runs inside the callback after the event was recorded.
    using Hook = std::function<void(ClientEvent*)>;

    RequestClient::Callback callbackFor(RequestClient& client, Hook hook = {});

    // True once at least `count` events were recorded.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 10s);
    std::vector<Seen> seen() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
};

// Polls `condition` until it holds or the deadline passes (for state without a signal).
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

} // namespace qp::test
