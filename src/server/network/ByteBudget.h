#pragma once

#include <atomic>
#include <cstddef>

namespace qp::server {

// Bytes that many holders share under one limit (the input all connections keep buffered).
// Any thread: the connections of every network thread take from it and give back.
class ByteBudget {
public:
    explicit ByteBudget(std::size_t limit) : m_limit(limit) {}

    // Takes `bytes` more when they fit under the limit; false (and nothing taken) otherwise.
    bool take(std::size_t bytes) {
        std::size_t used = m_used.load(std::memory_order_relaxed);
        do {
            if (bytes > m_limit - used) {
                return false;
            }
        } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        return true;
    }
    void give(std::size_t bytes) {
        std::size_t used = m_used.load(std::memory_order_relaxed);
        while (!m_used.compare_exchange_weak(used, bytes < used ? used - bytes : 0, std::memory_order_relaxed)) {
        }
    }

    std::size_t used() const { return m_used.load(std::memory_order_relaxed); }
    std::size_t limit() const { return m_limit; }

private:
    const std::size_t m_limit;
    std::atomic<std::size_t> m_used{0};
};

} // namespace qp::server
