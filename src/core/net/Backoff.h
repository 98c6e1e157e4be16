#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace qp {

// The waits between tries to reach a server that went away: the base wait starts at `first`
// and doubles after every try up to `cap`; each wait is drawn between half the base and the
// whole of it, so that many clients dropped together do not return in step. Never shorter than
// half of `first`: a client never retries in a tight loop. Not thread-safe.
class Backoff {
public:
    using Duration = std::chrono::milliseconds;

    static constexpr Duration FIRST{1000};
    static constexpr Duration CAP{30000};

    explicit Backoff(Duration first = FIRST, Duration cap = CAP, uint64_t seed = std::random_device{}());

    // The wait before the next try; counts the try.
    Duration next();
    // The line is good again: the next wait starts from `first`.
    void reset();
    // Tries since the last reset.
    int tries() const { return m_tries; }

private:
    Duration m_first;
    Duration m_cap;
    Duration m_base;
    int m_tries = 0;
    std::mt19937_64 m_random;
};

} // namespace qp
