#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

namespace qp::server {

// Probes of the spiritual sense between players: the ones waiting for the target's answer and
// the ones granted (by a stronger sense or by the target's consent). A granted probe lets the
// prober read the target's record for `grantFor`; a waiting one expires after `askFor`.
class ProbeBook {
public:
    using Clock = std::chrono::steady_clock;

    ProbeBook(std::chrono::seconds askFor, std::chrono::seconds grantFor) : m_askFor(askFor), m_grantFor(grantFor) {}

    void ask(int64_t prober, int64_t target, Clock::time_point now = Clock::now());
    // Takes the waiting probe; false when there is none (never asked, answered or expired).
    bool answer(int64_t prober, int64_t target, Clock::time_point now = Clock::now());
    void grant(int64_t prober, int64_t target, Clock::time_point now = Clock::now());
    bool granted(int64_t prober, int64_t target, Clock::time_point now = Clock::now()) const;
    void forgetExpired(Clock::time_point now = Clock::now());

private:
    using Pair = std::pair<int64_t, int64_t>; // prober, target
    std::chrono::seconds m_askFor;
    std::chrono::seconds m_grantFor;
    std::map<Pair, Clock::time_point> m_asked;   // until
    std::map<Pair, Clock::time_point> m_granted; // until
};

} // namespace qp::server
