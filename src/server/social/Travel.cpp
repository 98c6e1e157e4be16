/*
 * Tracks per-player deadlines in Unix seconds: allow sets a grant, land spends it and starts a
 * rest, and forgetExpired drops whatever the checks would no longer honour.
 */
#include "server/social/Travel.h"

namespace qp::server {

bool Travel::allowed(int64_t player, int64_t now) const {
    const auto it = m_allowed.find(player);
    return it != m_allowed.end() && now <= it->second;
}

void Travel::land(int64_t player, int64_t now, int64_t restSeconds) {
    m_allowed.erase(player);
    if (restSeconds > 0) {
        m_resting[player] = now + restSeconds;
    }
}

bool Travel::resting(int64_t player, int64_t now) const {
    const auto it = m_resting.find(player);
    // Strict here, unlike allowed: landing at 1000 with a 60 s rest, the player rests through 1059
    // and is free at 1060, the same second forgetExpired drops the entry.
    return it != m_resting.end() && now < it->second;
}

void Travel::forgetExpired(int64_t now) {
    std::erase_if(m_allowed, [&](const auto& entry) { return entry.second < now; });
    std::erase_if(m_resting, [&](const auto& entry) { return entry.second <= now; });
}

} // namespace qp::server
