#pragma once

#include <atomic>
#include <cstddef>

namespace qp::server {

// Bytes that many holders share under one limit (the input all connections keep buffered).
// Any thread: the connections of every network thread hold shares of it at once.
class ByteBudget {
public:
    explicit ByteBudget(std::size_t limit) : m_limit(limit) {}

    // Makes the share `held` `wanted` bytes when that fits under the limit. When it does not, the
    // holder is refused and its whole share given back in the same step (`held` becomes 0), so
    // that another holder asking at the same moment is measured without it: of two that do not
    // fit together, one is refused, never both.
    bool resize(std::size_t& held, std::size_t wanted) {
        std::size_t used = m_used.load(std::memory_order_relaxed);
        std::size_t next;
        bool fits;
        do {
            const std::size_t others = used - held;
            fits = wanted <= m_limit && others <= m_limit - wanted;
            next = fits ? others + wanted : others;
        } while (!m_used.compare_exchange_weak(used, next, std::memory_order_relaxed));
        held = fits ? wanted : 0;
        return fits;
    }
    // Gives the whole share back.
    void release(std::size_t& held) {
        m_used.fetch_sub(held, std::memory_order_relaxed);
        held = 0;
    }

    std::size_t used() const { return m_used.load(std::memory_order_relaxed); }
    std::size_t limit() const { return m_limit; }

private:
    const std::size_t m_limit;
    std::atomic<std::size_t> m_used{0};
};

} // namespace qp::server
