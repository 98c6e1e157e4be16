/*
 * Keeps buildings and annexes in memory as world places behind a shared mutex, with an index from
 * each site to the keys listed there. add and addAnnex build the whole Entry, including its Place,
 * before taking the unique lock, and take it only to insert. Lookups take a shared lock and go
 * through the unlocked entry() helper. Annex entries hold resources whose ids encode the annex id
 * and growth index, so findResource can rebuild the key. They also hold a deque of wall lines
 * capped at `keep`.
 */
#include "server/building/BuildingBook.h"

#include "text/Gbk.h"
#include "text/Number.h"

#include <mutex>

namespace qp::server {
namespace {

// Resource ids stay distinct only while an annex kind has at most 10 growths.
constexpr int64_t GROWTHS_PER_ANNEX = 10;

std::string pictureOf(ByteView link, const std::string& fallback) {
    // A link of "0" or empty falls back to the construction's default picture.
    return link == "0" || link.empty() ? fallback : std::string(link);
}

} // namespace

BuildingBook::BuildingBook(const Construction& construction) : m_construction(construction) {}

bool BuildingBook::add(const Building& building) {
    auto entry = std::make_unique<Entry>();
    entry->building = building;
    World::Place& place = entry->place;
    // The decimal id is the key that addAnnex later looks up through place.leave.
    place.key = std::string(decimal(building.id));
    place.name = building.name;
    place.picture = pictureOf(building.outsideLink, m_construction.picture);
    place.description = building.story;
    place.summary = building.name;
    place.actions = m_construction.actions;
    place.leave = building.site;
    std::unique_lock lock(m_mutex);
    const std::string key = place.key;
    // A duplicate key returns false before m_bySite is touched, so the index only ever lists
    // inserted entries.
    if (!m_entries.emplace(key, std::move(entry)).second) {
        return false;
    }
    m_bySite[building.site].push_back(key);
    return true;
}

bool BuildingBook::addAnnex(const Annex& annex, std::vector<ByteSet> inscriptions) {
    const Construction::Annex* kind = m_construction.annex(annex.kind);
    if (!kind) {
        return false;
    }
    auto entry = std::make_unique<Entry>();
    entry->annex = std::make_unique<Annex>(annex);
    World::Place& place = entry->place;
    place.key = annex.key();
    place.name = annex.name;
    place.picture = pictureOf(annex.outsideLink, m_construction.picture);
    place.description = annex.story;
    place.summary = gbk("附属·") + kind->name;
    // Only kinds that grow something get the extra resource action.
    place.actions = kind->grows.empty() ? gbk("离开//信息") : gbk("资源//离开//信息");
    place.leave = std::string(decimal(annex.building));
    for (std::size_t i = 0; i < kind->grows.size(); ++i) {
        const Construction::Growth& g = kind->grows[i];
        ItemCatalog::Resource res;
        // For example, annex 42's growth at index 1 gets 1000000000 + 420 + 1 = 1000000421.
        res.id = ANNEX_RESOURCE_BASE + annex.id * GROWTHS_PER_ANNEX + static_cast<int64_t>(i);
        res.place = place.key;
        res.kind = g.item;
        res.quantity = g.quantity;
        res.ticks = g.ticks;
        res.yield = g.yield;
        res.regrowthPerHour = g.regrowthPerHour;
        res.owner = annex.owner;
        entry->resources.push_back(res);
    }
    entry->keep = kind->inscriptions;
    for (ByteSet& line : inscriptions) {
        entry->inscriptions.push_back(std::move(line));
    }
    // Only the newest `keep` lines are kept, and a keep of 0 drops them all.
    while (static_cast<int64_t>(entry->inscriptions.size()) > entry->keep) {
        entry->inscriptions.pop_front();
    }
    std::unique_lock lock(m_mutex);
    const auto building = m_entries.find(place.leave);
    // The parent must be a building, so an annex is never added inside another annex.
    if (building == m_entries.end() || building->second->annex) {
        return false;
    }
    // The annex entry holds a copy of its building's record, and guard() returns that copy.
    entry->building = building->second->building;
    const std::string key = place.key;
    if (!m_entries.emplace(key, std::move(entry)).second) {
        return false;
    }
    // The annex is listed under its building's decimal key, so keysAt on the building returns its
    // annexes.
    m_bySite[std::string(decimal(annex.building))].push_back(key);
    return true;
}

// Takes no lock, so the caller must already hold m_mutex.
const BuildingBook::Entry* BuildingBook::entry(std::string_view key) const {
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

const World::Place* BuildingBook::find(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const Entry* e = entry(key);
    return e ? &e->place : nullptr;
}

std::vector<std::string> BuildingBook::keysAt(std::string_view place) const {
    std::shared_lock lock(m_mutex);
    const auto it = m_bySite.find(place);
    // Returns a copy, so the keys stay usable after the lock is released.
    return it == m_bySite.end() ? std::vector<std::string>() : it->second;
}

const Building* BuildingBook::building(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const Entry* e = entry(key);
    // Annex entries also carry a building, so the annex pointer tells the two kinds apart. guard()
    // skips this test.
    return e && !e->annex ? &e->building : nullptr;
}

const Building* BuildingBook::guard(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const Entry* e = entry(key);
    return e ? &e->building : nullptr;
}

const Annex* BuildingBook::annex(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const Entry* e = entry(key);
    return e ? e->annex.get() : nullptr;
}

std::size_t BuildingBook::size() const {
    std::shared_lock lock(m_mutex);
    return m_entries.size();
}

std::vector<const ItemCatalog::Resource*> BuildingBook::resourcesAt(std::string_view place) const {
    std::shared_lock lock(m_mutex);
    std::vector<const ItemCatalog::Resource*> found;
    if (const Entry* e = entry(place)) {
        for (const ItemCatalog::Resource& res : e->resources) {
            found.push_back(&res);
        }
    }
    return found;
}

const ItemCatalog::Resource* BuildingBook::findResource(int64_t id) const {
    if (id < ANNEX_RESOURCE_BASE) {
        return nullptr;
    }
    // For example, 1000000421 gives annex 42 and index 1, the reverse of addAnnex's formula.
    const int64_t annexId = (id - ANNEX_RESOURCE_BASE) / GROWTHS_PER_ANNEX;
    const auto index = static_cast<std::size_t>((id - ANNEX_RESOURCE_BASE) % GROWTHS_PER_ANNEX);
    std::shared_lock lock(m_mutex);
    const Entry* e = entry("annex-" + std::to_string(annexId));
    return e && index < e->resources.size() ? &e->resources[index] : nullptr;
}

int64_t BuildingBook::inscribe(std::string_view key, ByteSet line) {
    std::unique_lock lock(m_mutex);
    const auto it = m_entries.find(key);
    // An unknown key or a place with no wall returns 0, and the line is dropped.
    if (it == m_entries.end() || it->second->keep == 0) {
        return 0;
    }
    Entry& e = *it->second;
    e.inscriptions.push_back(std::move(line));
    while (static_cast<int64_t>(e.inscriptions.size()) > e.keep) {
        e.inscriptions.pop_front();
    }
    return e.keep;
}

ByteSet BuildingBook::wallText(std::string_view key) const {
    std::shared_lock lock(m_mutex);
    const Entry* e = entry(key);
    if (!e) {
        return {};
    }
    // The story comes first. A place with a wall then gets a heading, or an invitation when no
    // line is carved yet, followed by each line on its own row.
    ByteSet text = e->place.description;
    if (e->keep == 0) {
        return text;
    }
    text += e->inscriptions.empty() ? gbk("\n\n石壁上还空无一字。在此“附近大喊”，所言便会刻上石壁。")
                                    : gbk("\n\n石壁上刻着：");
    for (const ByteSet& line : e->inscriptions) {
        text += "\n";
        text += line;
    }
    return text;
}

} // namespace qp::server
