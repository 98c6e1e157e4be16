#pragma once

#include "server/building/Annex.h"
#include "server/building/Building.h"
#include "server/building/Construction.h"
#include "server/world/ItemCatalog.h"
#include "server/world/World.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qp::server {

// The buildings and their annexes in memory, as places merged into the world's
// (World::MorePlaces): a building is listed at its site, an annex in its building. Annexes of the
// kinds that grow something hold resources of their own (only their owner gathers them); walls
// keep their newest inscriptions. Buildings and annexes are only ever added, so what find(),
// building(), annex() and the resource lookups return stays valid. Any thread.
class BuildingBook : public World::MorePlaces {
public:
    // Resource ids of annexes: BASE + annex id × 10 + the growth's index (world ids stay below).
    static constexpr int64_t ANNEX_RESOURCE_BASE = 1'000'000'000;

    // `construction` gives the actions and default picture of every building and the rules of
    // the annex kinds; it must outlive the book.
    explicit BuildingBook(const Construction& construction);

    // Adds a stored building; false when its key is taken already.
    bool add(const Building& building);
    // Adds a stored annex with its wall's lines (oldest first); false when its building is
    // unknown, its kind is not the world's or its key is taken.
    bool addAnnex(const Annex& annex, std::vector<ByteSet> inscriptions = {});

    const World::Place* find(std::string_view key) const override;
    std::vector<std::string> keysAt(std::string_view place) const override;
    // The building behind a place, or null for a place of the world file or an annex.
    const Building* building(std::string_view key) const;
    // The building whose access rule guards a place: the building itself, or an annex's building.
    const Building* guard(std::string_view key) const;
    // The annex behind a place, or null.
    const Annex* annex(std::string_view key) const;
    std::size_t size() const;

    // The resources annexes grow.
    std::vector<const ItemCatalog::Resource*> resourcesAt(std::string_view place) const;
    const ItemCatalog::Resource* findResource(int64_t id) const;

    // Walls: carves a line (the newest `keep` stay) and returns `keep`, 0 when the place is no
    // wall; and what "信息" shows: the story and the lines.
    int64_t inscribe(std::string_view key, ByteSet line);
    ByteSet wallText(std::string_view key) const;

private:
    struct Entry {
        Building building;
        std::unique_ptr<Annex> annex; // set for an annex; `building` is then its building
        World::Place place;
        std::vector<ItemCatalog::Resource> resources;
        int64_t keep = 0; // lines its wall keeps; 0: no wall
        std::deque<ByteSet> inscriptions;
    };
    const Entry* entry(std::string_view key) const;

    const Construction& m_construction;
    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> m_entries;
    std::map<std::string, std::vector<std::string>, std::less<>> m_bySite;
};

} // namespace qp::server
