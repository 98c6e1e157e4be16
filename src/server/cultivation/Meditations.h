#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace qp::server {

// The timed meditations the server has offered and not yet granted: one per player and purpose,
// with its points, step, fixed outcome and the earliest time its final request may come. In
// memory only: an offer does not outlive the server.
//
// An offer repeats the pending attempt instead of rolling again while that attempt is a failure
// inside its cooldown, or a success not yet granted for the same target; so asking again can
// neither retry a failed outcome nor shorten a meditation. A final request takes the attempt
// (claim) only when it is a success for that target and its time has come; the grant that
// follows either ends it (grant) or, when the store refused, puts it back (release).
class Meditations {
public:
    using Clock = std::chrono::steady_clock;

    enum class Purpose { CreateTechnique, BreakTechnique, CreateDao, BreakDao };

    struct Attempt {
        int64_t target = 0; // a technique slot or a great dao id; 0 for a creation
        int64_t total = 0;
        int64_t step = 0;
        bool success = false;
        Clock::time_point readyAt;    // the earliest final request, the slack already taken off
        Clock::time_point repeatTill; // until then an offer repeats this attempt
        bool claimed = false;         // a final request is being granted
    };

    struct Offer {
        int64_t target = 0;
        int64_t total = 0;
        int64_t step = 0;
        std::chrono::milliseconds slack{0};
        std::chrono::seconds cooldown{0}; // after a failure
        std::chrono::seconds keep{3600};  // a success waits this long for its final request
    };

    explicit Meditations(std::function<Clock::time_point()> clock = Clock::now) : m_clock(std::move(clock)) {}

    // The attempt the player meditates on now: the pending one when it must be repeated, else
    // a new one whose outcome `roll` decides.
    Attempt offer(int64_t playerId, Purpose purpose, const Offer& offer, const std::function<bool()>& roll);

    // Takes the player's attempt for `target` when it is a success and due; false otherwise.
    bool claim(int64_t playerId, Purpose purpose, int64_t target);
    // After a claim: the grant was stored (the attempt ends) or refused (the attempt stays).
    void grant(int64_t playerId, Purpose purpose);
    void release(int64_t playerId, Purpose purpose);

private:
    std::function<Clock::time_point()> m_clock;
    std::map<std::pair<int64_t, Purpose>, Attempt> m_attempts;
};

} // namespace qp::server
