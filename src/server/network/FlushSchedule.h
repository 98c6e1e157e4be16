#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

namespace qp::server {

// When a busy network thread writes each of its connections: a connection that gets a message
// while it has nothing unwritten is written the busy turn after that message came, so no message
// waits much longer than the turn, and what comes meanwhile goes in the same write. The writes of
// the connections spread over the turn (each has its own moment) instead of coming all at once
// after it, which would make the last connection of the round wait the turn and the whole round.
// The moments only grow, so the schedule is a plain queue in time order. The loop's thread only.
template <class Item>
class FlushSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // `item` got its first unwritten message at `at` (no earlier than the last one added).
    void add(Item item, Clock::time_point at) { m_waiting.emplace_back(at, std::move(item)); }

    // The first item whose turn is over by `now`, taken out; nothing when none is.
    std::optional<Item> nextDue(Clock::time_point now, Clock::duration turn) {
        if (m_waiting.empty() || m_waiting.front().first + turn > now) {
            return std::nullopt;
        }
        Item item = std::move(m_waiting.front().second);
        m_waiting.pop_front();
        return item;
    }

    // When the first item waiting is due; nothing when none waits.
    std::optional<Clock::time_point> nextAt(Clock::duration turn) const {
        if (m_waiting.empty()) {
            return std::nullopt;
        }
        return m_waiting.front().first + turn;
    }

    bool empty() const { return m_waiting.empty(); }

private:
    std::deque<std::pair<Clock::time_point, Item>> m_waiting;
};

} // namespace qp::server
