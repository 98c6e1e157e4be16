/*
 * Lookups over ItemCatalog's vectors, each a linear scan returning a pointer into a vector (valid
 * until that vector reallocates), plus the per-tick gathering saving.
 */
#include "server/world/ItemCatalog.h"

#include <algorithm>

namespace qp::server {
namespace {

// Returns the first element whose id matches, or null; callers rely on ids being unique.
template <class T> const T* findById(const std::vector<T>& list, int64_t id) {
    const auto it = std::find_if(list.begin(), list.end(), [id](const T& t) { return t.id == id; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace

const ItemCatalog::Attribute* ItemCatalog::findAttribute(int64_t id) const {
    return findById(attributes, id);
}

const ItemCatalog::Kind* ItemCatalog::findKind(int64_t id) const {
    return findById(kinds, id);
}

const ItemCatalog::Resource* ItemCatalog::findResource(int64_t id) const {
    return findById(resources, id);
}

// Returns the first resource of that kind at that place, or null when there is none.
const ItemCatalog::Resource* ItemCatalog::resourceAt(std::string_view place, int64_t kind) const {
    for (const Resource& r : resources) {
        if (r.kind == kind && r.place == place) {
            return &r;
        }
    }
    return nullptr;
}

std::vector<const ItemCatalog::Resource*> ItemCatalog::resourcesAt(std::string_view place) const {
    std::vector<const Resource*> result;
    for (const Resource& r : resources) {
        if (r.place == place) {
            result.push_back(&r);
        }
    }
    return result;
}

// The product is clamped to [0, savingCap]. With 5 ms per point and 30 points this gives 150,
// capped at savingCap, and negative agility gives 0.
int64_t ItemCatalog::saving(int64_t agility) const {
    return std::clamp<int64_t>(agility * gathering.savingPerAgility, 0, gathering.savingCap);
}

} // namespace qp::server
