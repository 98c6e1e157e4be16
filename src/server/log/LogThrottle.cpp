/*
 * The first call is admitted; later ones only once the interval since the last write has passed,
 * all under the mutex.
 */
#include "server/log/LogThrottle.h"

namespace qp::server {

bool LogThrottle::admit(uint64_t& suppressed, Clock::time_point now) {
    std::lock_guard lock(m_lock);
    if (m_written && now - m_lastWritten < m_interval) {
        ++m_suppressed;
        return false;
    }
    m_written = true;
    m_lastWritten = now;
    suppressed = m_suppressed;
    m_suppressed = 0;
    return true;
}

} // namespace qp::server
