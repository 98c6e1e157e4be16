/*
 * Keeps one attempt per player and purpose in an ordered map keyed by the pair, and decides when
 * an offer reuses it. offer rolls and times a new attempt unless the pending one must repeat or is
 * claimed. claim marks a due success as taken. Each claim is then to be followed by grant, which
 * erases the attempt, or by release, which clears the mark so that a later claim can take it
 * again.
 */
#include "server/cultivation/Meditations.h"

#include "server/cultivation/CultivationRules.h"

namespace qp::server {

Meditations::Attempt Meditations::offer(int64_t playerId, Purpose purpose, const Offer& offer,
                                        const std::function<bool()>& roll) {
    const Clock::time_point now = m_clock();
    const auto key = std::make_pair(playerId, purpose);
    if (const auto found = m_attempts.find(key); found != m_attempts.end()) {
        const Attempt& pending = found->second;
        // A failure repeats for any target until its cooldown ends, and a success repeats only for
        // its own target; asking for another target after a success rolls anew.
        const bool repeat = now < pending.repeatTill && (!pending.success || pending.target == offer.target);
        // A claimed attempt comes back whatever the time, so an offer cannot replace one whose
        // grant is in progress.
        if (repeat || pending.claimed) {
            return pending;
        }
    }
    Attempt attempt;
    attempt.target = offer.target;
    attempt.total = offer.total;
    attempt.step = offer.step;
    attempt.success = roll();
    // The length comes from cultivationRules::seconds of total and step; readyAt is its end minus
    // the slack, so a final request may come that much early.
    const auto lasts = std::chrono::seconds(cultivationRules::seconds(offer.total, offer.step));
    const Clock::time_point endsAt = now + lasts;
    attempt.readyAt = endsAt - offer.slack;
    // E.g. a 60 s meditation with keep 3600 s: a success repeats, and stays claimable, until 3660
    // s from now; a failure repeats until the end plus the cooldown.
    attempt.repeatTill = attempt.success ? endsAt + offer.keep : endsAt + offer.cooldown;
    m_attempts[key] = attempt;
    return attempt;
}

bool Meditations::claim(int64_t playerId, Purpose purpose, int64_t target) {
    const auto found = m_attempts.find(std::make_pair(playerId, purpose));
    if (found == m_attempts.end()) {
        return false;
    }
    Attempt& attempt = found->second;
    const Clock::time_point now = m_clock();
    // Once repeatTill has passed, a success can no longer be claimed; it stays in the map until
    // the next offer replaces it.
    if (!attempt.success || attempt.claimed || attempt.target != target || now < attempt.readyAt ||
        now >= attempt.repeatTill) {
        return false;
    }
    attempt.claimed = true;
    return true;
}

void Meditations::grant(int64_t playerId, Purpose purpose) {
    m_attempts.erase(std::make_pair(playerId, purpose));
}

void Meditations::release(int64_t playerId, Purpose purpose) {
    if (const auto found = m_attempts.find(std::make_pair(playerId, purpose)); found != m_attempts.end()) {
        found->second.claimed = false;
    }
}

} // namespace qp::server
