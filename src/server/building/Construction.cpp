/*
 * Linear lookups over the construction lists: a site by place, an annex by kind code, and whether
 * an item kind is core. The first match wins and null means none. Returned pointers last only
 * while the vectors stay unchanged.
 */
#include "server/building/Construction.h"

#include <algorithm>

namespace qp::server {

const Construction::Site* Construction::site(std::string_view place) const {
    const auto it = std::find_if(sites.begin(), sites.end(), [&](const Site& s) { return s.place == place; });
    return it == sites.end() ? nullptr : &*it;
}

const Construction::Annex* Construction::annex(int64_t kind) const {
    const auto it = std::find_if(annexes.begin(), annexes.end(), [&](const Annex& a) { return a.kind == kind; });
    return it == annexes.end() ? nullptr : &*it;
}

bool Construction::isCore(int64_t item) const {
    return std::find(coreItems.begin(), coreItems.end(), item) != coreItems.end();
}

} // namespace qp::server
