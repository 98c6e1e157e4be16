#include "server/world/BuildingsLoader.h"

#include "server/world/WorldReader.h"

#include <set>

namespace qp::server::worldLoader {
namespace {

constexpr int64_t BUILDING_MATERIAL_TYPE = 1;
constexpr int64_t MAX_ANNEX_KIND = 99;
const char* const BUILDING_ACTIONS[] = {"离开", "扩建", "信息"};

bool offers(const World::Place& place, const char* action) {
    const ByteSet rows = ByteSet("//") + place.actions + ByteSet("//");
    return rows.find(ByteSet("//") + gbk(action) + ByteSet("//")) != ByteSet::npos;
}

std::vector<int64_t> itemList(Reader& r, const toml::table& t, const std::string& path, std::string_view key,
                              const World& world) {
    const std::string field = Reader::join(path, key);
    const toml::node* node = t.get(key);
    const toml::array* array = node ? node->as_array() : nullptr;
    if (!array || array->empty()) {
        r.fail(node ? node : &t, field, "a list of building material ids ([[items]] of type 1) is needed");
    }
    std::vector<int64_t> ids;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto id = (*array)[i].value_exact<int64_t>();
        const ItemCatalog::Kind* kind = id ? world.items.findKind(*id) : nullptr;
        if (!kind || kind->type != BUILDING_MATERIAL_TYPE) {
            r.fail(&(*array)[i], Reader::indexed(field, i), "the id of an item of type 1 (建材) is needed");
        }
        ids.push_back(*id);
    }
    return ids;
}

ByteSet buildingActions(Reader& r, const toml::table& t, const std::string& path) {
    const std::string field = Reader::join(path, "actions");
    const toml::node* node = t.get("actions");
    const toml::array* array = node ? node->as_array() : nullptr;
    if (!array) {
        r.fail(node ? node : &t, field, "a list such as [\"离开\", \"扩建\", \"信息\"] is needed");
    }
    ByteSet rows;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto text = (*array)[i].value_exact<std::string>();
        const bool known = text && std::any_of(std::begin(BUILDING_ACTIONS), std::end(BUILDING_ACTIONS),
                                               [&](const char* a) { return *text == a; });
        if (!known || !seen.insert(*text).second) {
            r.fail(&(*array)[i], Reader::indexed(field, i),
                   "one of \"离开\", \"扩建\", \"信息\", each once, is needed");
        }
        rows += rows.empty() ? ByteSet() : ByteSet("//");
        rows += gbk(*text);
    }
    if (!seen.count("离开")) {
        r.fail(node, field, "a building must offer \"离开\"");
    }
    return rows;
}

void readSites(Reader& r, const toml::table& root, World& world) {
    Construction& c = world.construction;
    const auto tables =
        root.get("building_sites") ? r.tables(root, "building_sites") : std::vector<const toml::table*>();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("building_sites", i);
        r.onlyKeys(t, path, {"place", "limit", "material_cap"});
        Construction::Site site;
        site.place = r.key(t, path, "place");
        const World::Place* place = world.findPlace(site.place);
        if (!place || !offers(*place, "建造")) {
            r.fail(t.get("place"), path + ".place", "a place that offers \"建造\" is needed");
        }
        if (c.site(site.place)) {
            r.fail(t.get("place"), path + ".place", "this place is listed twice");
        }
        site.limit = r.integer(t, path, "limit", 1, 1000);
        site.materialCap = r.integer(t, path, "material_cap", c.minMaterials, 1'000'000);
        c.sites.push_back(std::move(site));
    }
    for (const World::Place& place : world.places) {
        if (offers(place, "建造") && !c.site(place.key)) {
            r.fail(root.get("building_sites"), "building_sites",
                   "the place \"" + place.key + "\" offers \"建造\" but is no building site");
        }
    }
}

void readAnnexes(Reader& r, const toml::table& root, World& world) {
    Construction& c = world.construction;
    if (!root.get("annexes")) {
        return;
    }
    const auto tables = r.tables(root, "annexes");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("annexes", i);
        r.onlyKeys(t, path, {"kind", "name", "needs", "material_cap"});
        Construction::Annex annex;
        annex.kind = r.integer(t, path, "kind", 1, MAX_ANNEX_KIND);
        if (c.annex(annex.kind)) {
            r.fail(t.get("kind"), path + ".kind", "this kind is listed twice");
        }
        annex.name = r.name(t, path, "name");
        annex.needs = r.integer(t, path, "needs", 1, MAX_ID);
        if (!world.items.findKind(annex.needs)) {
            r.fail(t.get("needs"), path + ".needs", "the id of an item of [[items]] is needed");
        }
        annex.materialCap = r.integer(t, path, "material_cap", 1, 1'000'000);
        c.annexes.push_back(std::move(annex));
    }
}

} // namespace

void readBuildings(Reader& r, const toml::table& root, World& world) {
    for (const World::Place& place : world.places) {
        if (place.key.find_first_not_of("0123456789") == std::string::npos) {
            r.fail(nullptr, "places", "the key \"" + place.key + "\" is a plain number, which buildings use");
        }
    }
    const std::string path = "buildings";
    if (!root.get(path)) {
        // A world without building: no place may offer "建造".
        for (const std::string_view key : {"building_sites", "annexes"}) {
            if (root.get(key)) {
                r.fail(root.get(key), std::string(key), "needs the table [buildings]");
            }
        }
        readSites(r, root, world);
        return;
    }
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path, {"min_materials", "core_items", "picture", "actions"});
    Construction& c = world.construction;
    c.minMaterials = r.integer(t, path, "min_materials", 1, 1000);
    c.coreItems = itemList(r, t, path, "core_items", world);
    c.picture = r.link(t, path, "picture");
    c.actions = buildingActions(r, t, path);
    readSites(r, root, world);
    readAnnexes(r, root, world);
}

} // namespace qp::server::worldLoader
