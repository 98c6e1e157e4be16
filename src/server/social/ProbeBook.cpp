/*
 * Keeps two maps keyed by (prober, target), each holding the moment an entry stops counting: ask
 * and answer form a one-shot handshake, grant and granted a timed read permit, and forgetExpired
 * prunes both.
 */
#include "server/social/ProbeBook.h"

namespace qp::server {

void ProbeBook::ask(int64_t prober, int64_t target, Clock::time_point now) {
    m_asked[{prober, target}] = now + m_askFor;
}

bool ProbeBook::answer(int64_t prober, int64_t target, Clock::time_point now) {
    const auto it = m_asked.find({prober, target});
    if (it == m_asked.end()) {
        return false;
    }
    // The deadline itself still counts: asked at 0 with askFor 120 s, an answer at exactly 120 s
    // is live. The entry is erased either way, so a second answer returns false.
    const bool live = now <= it->second;
    m_asked.erase(it);
    return live;
}

void ProbeBook::grant(int64_t prober, int64_t target, Clock::time_point now) {
    m_granted[{prober, target}] = now + m_grantFor;
}

bool ProbeBook::granted(int64_t prober, int64_t target, Clock::time_point now) const {
    const auto it = m_granted.find({prober, target});
    return it != m_granted.end() && now <= it->second;
}

void ProbeBook::forgetExpired(Clock::time_point now) {
    std::erase_if(m_asked, [&](const auto& entry) { return entry.second < now; });
    std::erase_if(m_granted, [&](const auto& entry) { return entry.second < now; });
}

} // namespace qp::server
