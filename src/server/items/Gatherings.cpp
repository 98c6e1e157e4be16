/*
 * Records each player's gathering with its due time from the injected clock; start overwrites any
 * earlier one, and finish removes and returns the record only when the resource matches and the
 * time has come.
 */
#include "server/items/Gatherings.h"

namespace qp::server {

void Gatherings::start(int64_t playerId, int64_t resource, std::chrono::milliseconds lasts) {
    m_started[playerId] = {resource, m_clock() + lasts};
}

std::optional<Gatherings::Started> Gatherings::finish(int64_t playerId, int64_t resource) {
    const Clock::time_point now = m_clock();
    const auto it = m_started.find(playerId);
    if (it == m_started.end() || it->second.resource != resource || now < it->second.readyAt) {
        return std::nullopt;
    }
    Started started = it->second;
    m_started.erase(it);
    return started;
}

} // namespace qp::server
