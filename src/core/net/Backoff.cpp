/*
 * Computes jittered, doubling retry waits; the constructor raises first to at least 1 ms and
 * raises cap to at least first.
 */
#include "net/Backoff.h"

#include <algorithm>

namespace qp {

Backoff::Backoff(Duration first, Duration cap, uint64_t seed)
    : m_first(std::max(first, Duration(1))), m_cap(std::max(cap, m_first)), m_base(m_first), m_random(seed) {}

Backoff::Duration Backoff::next() {
    const int64_t base = m_base.count();
    // With first 1000 and cap 30000, the waits fall in 500–1000, then 1000–2000, then 2000–4000,
    // and at the cap 15000–30000.
    std::uniform_int_distribution<int64_t> jitter(std::max<int64_t>(1, base / 2), base);
    const Duration wait(jitter(m_random));
    m_base = std::min(m_cap, m_base * 2);
    ++m_tries;
    return wait;
}

void Backoff::reset() {
    m_base = m_first;
    m_tries = 0;
}

} // namespace qp
