#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace qp::server {

// How long a busy network thread lets a connection's output wait before it writes it: what
// comes meanwhile goes in the same write, so a connection at a crowded place gets the pushes of
// that time in one write (a crowd costs writes, not bytes). Fixed when the operator names it;
// otherwise set from the load: the share of each quarter second the thread spent taking batches
// and writing. Above BUSY the turn grows by a quarter (from 5 ms, up to 200 ms); below QUIET
// it shrinks by a third, and to nothing after a quiet second. A quiet server answers at once; a
// crowded one writes each connection less often, in bigger writes. The loop's thread only.
class BusyTurn {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;

    static constexpr std::chrono::milliseconds WINDOW{250};
    static constexpr std::chrono::milliseconds SHORTEST{5};
    static constexpr std::chrono::milliseconds LONGEST{200};
    static constexpr double BUSY = 0.75;
    static constexpr double QUIET = 0.45;

    // Nothing: set from the load.
    explicit BusyTurn(std::optional<std::chrono::milliseconds> fixed = std::nullopt) : m_fixed(fixed) {}

    // A batch was taken at `start` and written by `end`.
    void worked(Clock::time_point start, Clock::time_point end) {
        if (m_fixed) {
            return;
        }
        if (m_windowStart == Clock::time_point{}) {
            m_windowStart = start;
        }
        m_busy += end - start;
        const Duration window = end - m_windowStart;
        if (window < WINDOW) {
            return;
        }
        const double share = std::chrono::duration<double>(m_busy) / std::chrono::duration<double>(window);
        if (window > 4 * WINDOW && share < QUIET) {
            m_turn = Duration::zero(); // quiet for a while
        } else if (share > BUSY) {
            m_turn = std::min<Duration>(std::max<Duration>(m_turn + m_turn / 4, SHORTEST), LONGEST);
        } else if (share < QUIET) {
            m_turn = m_turn * 2 / 3;
            if (m_turn < SHORTEST) {
                m_turn = Duration::zero();
            }
        }
        m_windowStart = end;
        m_busy = Duration::zero();
    }

    Duration turn() const { return m_fixed ? Duration(*m_fixed) : m_turn; }

private:
    std::optional<std::chrono::milliseconds> m_fixed;
    Duration m_turn = Duration::zero();
    Clock::time_point m_windowStart{};
    Duration m_busy = Duration::zero();
};

} // namespace qp::server
