#include "server/building/BuildingBook.h"

#include "text/Number.h"

#include <mutex>

namespace qp::server {

BuildingBook::BuildingBook(ByteSet actions, std::string defaultPicture)
    : m_actions(std::move(actions)), m_defaultPicture(std::move(defaultPicture)) {}

bool BuildingBook::add(const Building& building) {
    auto entry = std::make_unique<Entry>();
    entry->building = building;
    World::Place& place = entry->place;
    place.key = std::string(decimal(building.id));
    place.name = building.name;
    place.picture = building.outsideLink == "0" || building.outsideLink.empty() ? m_defaultPicture
                                                                                : std::string(building.outsideLink);
    place.description = building.story;
    place.summary = building.name;
    place.actions = m_actions;
    place.leave = building.site;
    std::unique_lock lock(m_mutex);
    const std::string key = place.key;
    if (!m_entries.emplace(key, std::move(entry)).second) {
        return false;
    }
    m_bySite[building.site].push_back(key);
    return true;
}

const World::Place* BuildingBook::find(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second->place;
}

std::vector<std::string> BuildingBook::keysAt(std::string_view place) const {
    std::shared_lock lock(m_mutex);
    const auto it = m_bySite.find(place);
    return it == m_bySite.end() ? std::vector<std::string>() : it->second;
}

const Building* BuildingBook::building(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second->building;
}

std::size_t BuildingBook::size() const {
    std::shared_lock lock(m_mutex);
    return m_entries.size();
}

} // namespace qp::server
