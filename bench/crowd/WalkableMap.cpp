/*
 * Builds, by breadth-first search from the start place, a numbered list of the places reachable
 * through a place's areas and its leave key, with each place's outgoing steps as indices into that
 * list; meanWays averages those steps per place.
 */
#include "WalkableMap.h"

#include <deque>
#include <map>

namespace qp::bench {

WalkableMap WalkableMap::of(const server::World& world) {
    WalkableMap map;
    std::map<std::string, int> index;
    std::deque<std::string> open{world.start.key};
    index[world.start.key] = 0;
    map.places.push_back(world.start.key);
    map.next.emplace_back();
    while (!open.empty()) {
        const std::string key = open.front();
        open.pop_front();
        const server::World::Place* place = world.findPlace(key);
        // A queued key with no place still keeps its slot and an empty step list.
        if (!place) {
            continue;
        }
        std::vector<std::string> steps = world.areasOf(*place);
        steps.push_back(place->leave);
        for (const std::string& step : steps) {
            if (step == key || !world.findPlace(step)) {
                continue;
            }
            // Only the first sighting assigns the next index and queues the key, so each place is
            // expanded once.
            auto [it, added] = index.try_emplace(step, static_cast<int>(map.places.size()));
            if (added) {
                map.places.push_back(step);
                map.next.emplace_back();
                open.push_back(step);
            }
            // A step listed twice for one place is recorded twice.
            map.next[static_cast<std::size_t>(index[key])].push_back(it->second);
        }
    }
    return map;
}

double WalkableMap::meanWays() const {
    std::size_t ways = 0;
    for (const auto& steps : next) {
        ways += steps.size();
    }
    return places.empty() ? 0.0 : static_cast<double>(ways) / static_cast<double>(places.size());
}

} // namespace qp::bench
