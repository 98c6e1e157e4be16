#pragma once

#include "server/building/Building.h"
#include "server/world/World.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qp::server {

// The buildings in memory, as places merged into the world's (World::MorePlaces). Buildings are
// only ever added, so what find() returns stays valid. Any thread.
class BuildingBook : public World::MorePlaces {
public:
    // `actions` and `defaultPicture` are those of every building (Construction).
    BuildingBook(ByteSet actions, std::string defaultPicture);

    // Adds a stored building; false when its key is taken already.
    bool add(const Building& building);

    const World::Place* find(std::string_view key) const override;
    std::vector<std::string> keysAt(std::string_view place) const override;
    // The building behind a place, or null for a place of the world file.
    const Building* building(std::string_view key) const;
    std::size_t size() const;

private:
    struct Entry {
        Building building;
        World::Place place;
    };

    ByteSet m_actions;
    std::string m_defaultPicture;
    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> m_entries;
    std::map<std::string, std::vector<std::string>, std::less<>> m_bySite;
};

} // namespace qp::server
