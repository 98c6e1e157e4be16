#pragma once

#include "server/world/World.h"

#include <string>
#include <vector>

namespace qp::bench {

// The places a character can reach on foot from the start place ("离开" and "展开"), and for
// each the places one step away.
struct WalkableMap {
    std::vector<std::string> places; // keys; the start place first
    std::vector<std::vector<int>> next;

    static WalkableMap of(const server::World& world);
    // The number of ways out of a place, on average over the places.
    double meanWays() const;
};

} // namespace qp::bench
