#pragma once

#include <chrono>
#include <cstdint>
#include <unordered_map>

namespace qp::server {

// Flight between regions: a flight allowed by "57" holds for a short while (the player picks a
// destination); after landing the character rests before it may fly again. Times are Unix
// seconds of the server's wall clock.
class Travel {
public:
    static constexpr int64_t GRANT_SECONDS = 300;

    void allow(int64_t player, int64_t now) { m_allowed[player] = now + GRANT_SECONDS; }
    bool allowed(int64_t player, int64_t now) const;
    // Lands the flight: the grant is used up and the rest begins.
    void land(int64_t player, int64_t now, int64_t restSeconds);
    bool resting(int64_t player, int64_t now) const;
    void forgetExpired(int64_t now);

private:
    std::unordered_map<int64_t, int64_t> m_allowed; // until
    std::unordered_map<int64_t, int64_t> m_resting; // until
};

} // namespace qp::server
