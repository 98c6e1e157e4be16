#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

namespace qp::server {

// How long a busy network thread lets a connection's output wait before it writes it: what
// comes meanwhile goes in the same write, so a connection at a crowded place gets the pushes of
// that time in one write (a crowd costs writes, not bytes). Fixed when the operator names it;
// otherwise set from the load, a quarter second at a time:
// - a thread busy (taking batches and writing) more than BUSY of the time while it has no turn
//   starts with the shortest (5 ms);
// - with a turn, it looks for the shortest turn it keeps up with: when more than BEHIND of the
//   connections it wrote went later than a quarter of the turn after they were due (or it was
//   busy nearly all the time) the turn grows by an eighth, up to 200 ms; when fewer than ON_TIME
//   did, it shrinks by a thirty-second, to find out whether a shorter one holds;
// - hardly busy (below QUIET) it shrinks by a third, and to nothing after a quiet second.
// How busy a thread is says little on a machine whose cores are all taken (its busy time counts
// the waits for a core); whether the writes go when due says whether it keeps up.
// A quiet server answers at once; a crowded one writes each connection less often, in bigger
// writes. The loop's thread only.
class BusyTurn {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;

    static constexpr std::chrono::milliseconds WINDOW{250};
    static constexpr std::chrono::milliseconds SHORTEST{5};
    static constexpr std::chrono::milliseconds LONGEST{200};
    static constexpr double BUSY = 0.75;
    static constexpr double SATURATED = 0.9;
    static constexpr double QUIET = 0.45;
    static constexpr double BEHIND = 0.25;
    static constexpr double ON_TIME = 0.05;

    // Nothing: set from the load.
    explicit BusyTurn(std::optional<std::chrono::milliseconds> fixed = std::nullopt) : m_fixed(fixed) {}

    // A connection whose output was due at `due` was written at `at`.
    void flushed(Clock::time_point due, Clock::time_point at) {
        ++m_flushes;
        if (at - due > m_turn / 4) {
            ++m_late;
        }
    }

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
        const double late = m_flushes > 0 ? static_cast<double>(m_late) / static_cast<double>(m_flushes) : 0.0;
        if (window > 4 * WINDOW && share < QUIET) {
            m_turn = Duration::zero(); // quiet for a while
        } else if (m_turn < SHORTEST) {
            if (share > BUSY) {
                m_turn = SHORTEST;
            }
        } else if (late > BEHIND || share > SATURATED) {
            m_turn = std::min<Duration>(m_turn + m_turn / 8, LONGEST);
        } else if (share < QUIET) {
            m_turn = m_turn * 2 / 3;
            if (m_turn < SHORTEST) {
                m_turn = Duration::zero();
            }
        } else if (late < ON_TIME) {
            m_turn = std::max<Duration>(m_turn - m_turn / 32, SHORTEST);
        }
        m_windowStart = end;
        m_busy = Duration::zero();
        m_flushes = 0;
        m_late = 0;
    }

    Duration turn() const { return m_fixed ? Duration(*m_fixed) : m_turn; }

private:
    std::optional<std::chrono::milliseconds> m_fixed;
    Duration m_turn = Duration::zero();
    Clock::time_point m_windowStart{};
    Duration m_busy = Duration::zero();
    std::size_t m_flushes = 0;
    std::size_t m_late = 0;
};

} // namespace qp::server
