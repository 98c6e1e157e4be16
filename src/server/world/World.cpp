/*
 * Holds World's lookups: linear searches over the loaded vectors by name or key. Place lookups
 * fall back to morePlaces when it is set. It also builds item texts that name the places where an
 * item lies as a resource.
 */
#include "server/world/World.h"

#include "text/Gbk.h"

#include <algorithm>

namespace qp::server {

const World::Sex* World::findSex(ByteView name) const {
    const auto it = std::find_if(sexes.begin(), sexes.end(), [&](const Sex& s) { return s.name == name; });
    return it == sexes.end() ? nullptr : &*it;
}

const World::Race* World::findRace(ByteView name) const {
    const auto it = std::find_if(races.begin(), races.end(), [&](const Race& r) { return r.name == name; });
    return it == races.end() ? nullptr : &*it;
}

const World::Realm& World::realm(int64_t index) const {
    const auto last = static_cast<int64_t>(realms.size()) - 1;
    // Clamps the index into range: with three realms, 7 gives realms[2] and -1 gives realms[0].
    return realms[static_cast<std::size_t>(std::clamp<int64_t>(index, 0, last))];
}

const World::Place* World::findPlace(std::string_view key) const {
    for (const Place& place : places) {
        if (place.key == key) {
            return &place;
        }
    }
    // The file's places are searched first, so a run-time place sharing a file place's key is
    // never returned.
    return morePlaces ? morePlaces->find(key) : nullptr;
}

std::vector<std::string> World::areasOf(const Place& place) const {
    std::vector<std::string> keys = place.areas;
    if (morePlaces) {
        const auto more = morePlaces->keysAt(place.key);
        keys.insert(keys.end(), more.begin(), more.end());
    }
    return keys;
}

const World::Place& World::placeOrStart(std::string_view key) const {
    if (const Place* place = findPlace(key)) {
        return *place;
    }
    // When the stored key is gone, the full start place is preferred; the bare `start`, which
    // holds only key and name, is the last fallback.
    const Place* start = findPlace(this->start.key);
    return start ? *start : this->start;
}

ByteSet World::placesOf(int64_t item) const {
    ByteSet names;
    for (const ItemCatalog::Resource& res : items.resources) {
        const Place* place = res.kind == item ? findPlace(res.place) : nullptr;
        // A name already in the text is skipped, so an item with two resources at one place lists
        // that place once.
        if (place && names.find(place->name) == ByteSet::npos) {
            names += names.empty() ? ByteSet() : gbk("、");
            names += place->name;
        }
    }
    return names;
}

ByteSet World::itemAndWhere(int64_t item) const {
    const ItemCatalog::Kind* kind = items.findKind(item);
    if (!kind) {
        // An unknown item gives an empty text, not a name.
        return {};
    }
    const ByteSet where = placesOf(item);
    return where.empty() ? kind->name : kind->name + gbk("（产于") + where + gbk("）");
}

} // namespace qp::server
