#pragma once

#include <bitset>
#include <cstdint>

namespace qp::server {

// Accepts each request counter of a session once. Counters may arrive out of order (the
// client sends from many threads and its queue hands out the newest first), so besides the
// highest counter seen it remembers which of the WIDTH counters below that one were used.
// A counter at or below highest - WIDTH, or at or below the floor a session was loaded with,
// is refused, as is a counter below 1 or above MAX (the client counts in 32 bits).
class CounterWindow {
public:
    static constexpr int64_t WIDTH = 1024;
    static constexpr int64_t MAX = 2147483647;

    explicit CounterWindow(int64_t floor = 0) : m_highest(floor) { m_seen.set(); }

    bool accept(int64_t counter);
    int64_t highest() const { return m_highest; }

private:
    int64_t m_highest;
    std::bitset<WIDTH> m_seen; // bit k: counter m_highest - k was used
};

} // namespace qp::server
