#pragma once

#include <cstddef>

namespace qp::server {

// Bytes that many holders share under one limit (the input all connections keep buffered).
// Used on the server thread only.
class ByteBudget {
public:
    explicit ByteBudget(std::size_t limit) : m_limit(limit) {}

    // Takes `bytes` more when they fit under the limit; false (and nothing taken) otherwise.
    bool take(std::size_t bytes) {
        if (bytes > m_limit - m_used) {
            return false;
        }
        m_used += bytes;
        return true;
    }
    void give(std::size_t bytes) { m_used -= bytes < m_used ? bytes : m_used; }

    std::size_t used() const { return m_used; }
    std::size_t limit() const { return m_limit; }

private:
    std::size_t m_limit;
    std::size_t m_used = 0;
};

} // namespace qp::server
