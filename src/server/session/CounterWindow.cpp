/*
 * Implements the window's one check: a counter above the highest slides the bit window up, and one
 * at or below it is tested and marked inside the window.
 */
#include "server/session/CounterWindow.h"

namespace qp::server {

bool CounterWindow::accept(int64_t counter) {
    if (counter < 1 || counter > MAX) {
        return false;
    }
    if (counter > m_highest) {
        const int64_t shift = counter - m_highest;
        if (shift >= WIDTH) {
            m_seen.reset();
        } else {
            // For example, with highest 10 and counter 12 the shift is 2, so the bit for 10 moves
            // to bit 2 and bit 0 then marks 12.
            m_seen <<= static_cast<std::size_t>(shift);
        }
        m_seen.set(0);
        m_highest = counter;
        return true;
    }
    const int64_t offset = m_highest - counter;
    if (offset >= WIDTH || m_seen.test(static_cast<std::size_t>(offset))) {
        return false;
    }
    m_seen.set(static_cast<std::size_t>(offset));
    return true;
}

} // namespace qp::server
