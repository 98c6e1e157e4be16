#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace qp::server {

// The gatherings players have started ("56") and not yet finished ("16"): one per player, a new
// start replaces the old one. In memory only: a gathering does not outlive the server.
class Gatherings {
public:
    using Clock = std::chrono::steady_clock;

    struct Started {
        int64_t resource = 0;      // the resource's id (the allocation id on the wire)
        Clock::time_point readyAt; // the earliest time its result may be asked for
    };

    // `clock` tells the time (the fuzz target turns its own).
    explicit Gatherings(std::function<Clock::time_point()> clock = Clock::now) : m_clock(std::move(clock)) {}

    void start(int64_t playerId, int64_t resource, std::chrono::milliseconds lasts);
    // Ends the player's gathering of `resource` when it is due and hands it out; nothing (and the
    // gathering stays) when the player has none of that resource or asks too early.
    std::optional<Started> finish(int64_t playerId, int64_t resource);

private:
    std::function<Clock::time_point()> m_clock;
    std::unordered_map<int64_t, Started> m_started;
};

} // namespace qp::server
