/*
 * Reads the building sections of the world file into world.construction and checks them against
 * the places and item kinds loaded before. readBuildings first rejects place keys that are all
 * digits or start with "annex". Without a [buildings] table it forbids [[building_sites]] and
 * [[annexes]], yet still runs readSites so that no place may offer "建造". Otherwise it reads the
 * [buildings] numbers, core items, picture, actions and optional token, then the sites, then the
 * annexes. Each wrong value is reported through the reader's fail with its TOML node and a dotted
 * path.
 */
#include "server/world/BuildingsLoader.h"

#include "server/world/WorldReader.h"

#include <set>

namespace qp::server::worldLoader {
namespace {

// Item type code that every core_items entry must carry; ItemCatalog lists type 1 as 建材.
constexpr int64_t BUILDING_MATERIAL_TYPE = 1;
// Highest annex kind accepted, so kinds run from 1 to 99.
constexpr int64_t MAX_ANNEX_KIND = 99;
// Largest number of entries one annex's grows list may hold; readGrowths also rejects an empty
// list.
constexpr std::size_t MAX_GROWTHS = 9;
// Upper bound of an annex's inscriptions; the lower bound is 1 when the key is given.
constexpr int64_t MAX_INSCRIPTIONS = 200;
// The only names buildingActions accepts, each at most once per list.
const char* const BUILDING_ACTIONS[] = {"展开", "离开", "扩建", "信息"};
constexpr int64_t TOKEN_TYPE = 7; // 阵法: a token carries a building's ward

// Place actions are GBK names joined by "//", so both sides are wrapped in "//" to match whole
// names only. For example, "展开//建造" becomes "//展开//建造//", which contains "//建造//". A name that is
// merely part of a longer name never matches.
bool offers(const World::Place& place, const char* action) {
    const ByteSet rows = ByteSet("//") + place.actions + ByteSet("//");
    return rows.find(ByteSet("//") + gbk(action) + ByteSet("//")) != ByteSet::npos;
}

// Reads `key` as a non-empty array of item ids, each naming a kind of type 1; the same id may
// appear more than once.
std::vector<int64_t> itemList(Reader& r, const toml::table& t, const std::string& path, std::string_view key,
                              const World& world) {
    const std::string field = Reader::join(path, key);
    const toml::node* node = t.get(key);
    const toml::array* array = node ? node->as_array() : nullptr;
    // A missing key, a value that is not an array and an empty array all fail here. The error
    // points at the node when present, else at the enclosing table.
    if (!array || array->empty()) {
        r.fail(node ? node : &t, field, "a list of building material ids ([[items]] of type 1) is needed");
    }
    std::vector<int64_t> ids;
    for (std::size_t i = 0; i < array->size(); ++i) {
        // value_exact yields an empty optional unless the element is a TOML integer, so 1.0 or "1"
        // are rejected like an unknown id.
        const auto id = (*array)[i].value_exact<int64_t>();
        const ItemCatalog::Kind* kind = id ? world.items.findKind(*id) : nullptr;
        if (!kind || kind->type != BUILDING_MATERIAL_TYPE) {
            r.fail(&(*array)[i], Reader::indexed(field, i), "the id of an item of type 1 (建材) is needed");
        }
        ids.push_back(*id);
    }
    return ids;
}

// Builds the "//"-joined GBK action row in the order listed. For example, ["离开", "信息"] gives
// gbk("离开") + "//" + gbk("信息"). Unknown names, non-strings and repeats fail.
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
                   "one of \"展开\", \"离开\", \"扩建\", \"信息\", each once, is needed");
        }
        // The separator goes before every name but the first, so the row has no leading or
        // trailing "//"; offers adds those when matching.
        rows += rows.empty() ? ByteSet() : ByteSet("//");
        rows += gbk(*text);
    }
    // An empty list also ends here, since "离开" is required.
    if (!seen.count("离开")) {
        r.fail(node, field, "a building must offer \"离开\"");
    }
    return rows;
}

// Reads the optional [[building_sites]]. Each site names a place offering "建造" at most once, with
// limit 1 to 1000 and material_cap from c.minMaterials to 1,000,000. Then it checks the reverse
// direction, so the sites and the places offering "建造" end up being the same set.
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
        // c.site searches the sites pushed so far, so a repeated place fails at its second entry.
        if (c.site(site.place)) {
            r.fail(t.get("place"), path + ".place", "this place is listed twice");
        }
        site.limit = r.integer(t, path, "limit", 1, 1000);
        // The lower bound is c.minMaterials, which readBuildings must set before calling
        // readSites.
        site.materialCap = r.integer(t, path, "material_cap", c.minMaterials, 1'000'000);
        c.sites.push_back(std::move(site));
    }
    // The reverse check reports at the building_sites node, which is null when the section is
    // absent.
    for (const World::Place& place : world.places) {
        if (offers(place, "建造") && !c.site(place.key)) {
            r.fail(root.get("building_sites"), "building_sites",
                   "the place \"" + place.key + "\" offers \"建造\" but is no building site");
        }
    }
}

// `grows = [{ item = 301, quantity = 20, ticks = 8, yield = 1, regrowth_per_hour = 10 }]`.
std::vector<Construction::Growth> readGrowths(Reader& r, const toml::table& t, const std::string& path,
                                              const World& world) {
    // An absent grows key gives an empty list. When present, it must hold 1 to 9 tables whose item
    // is a known kind other than type 11 or 12, unique within this annex. The ranges match those
    // of [[resources]] entries.
    std::vector<Construction::Growth> growths;
    const toml::node* node = t.get("grows");
    if (!node) {
        return growths;
    }
    const toml::array* array = node->as_array();
    if (!array || array->empty() || array->size() > MAX_GROWTHS) {
        r.fail(node, path + ".grows", "a list of 1 to 9 { item, quantity, ticks, yield, regrowth_per_hour } is needed");
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
        const std::string at = Reader::indexed(path + ".grows", i);
        const toml::table* entry = (*array)[i].as_table();
        if (!entry) {
            r.fail(&(*array)[i], at, "{ item, quantity, ticks, yield, regrowth_per_hour } is needed");
        }
        r.onlyKeys(*entry, at, {"item", "quantity", "ticks", "yield", "regrowth_per_hour"});
        Construction::Growth g;
        g.item = r.integer(*entry, at, "item", 1, MAX_ID);
        const ItemCatalog::Kind* kind = world.items.findKind(g.item);
        if (!kind || kind->type == ItemCatalog::TECHNIQUE_TYPE || kind->type == ItemCatalog::LAST_TYPE) {
            r.fail(entry->get("item"), at + ".item", "the id of an item of [[items]] (no technique or great dao)");
        }
        // A linear scan over the growths read so far; there are at most 9.
        for (const Construction::Growth& other : growths) {
            if (other.item == g.item) {
                r.fail(entry->get("item"), at + ".item", "this item is listed twice");
            }
        }
        g.quantity = r.integer(*entry, at, "quantity", 1, 1'000'000);
        g.ticks = r.integer(*entry, at, "ticks", 1, 3600);
        g.yield = r.integer(*entry, at, "yield", 1, 1'000'000);
        g.regrowthPerHour = r.integer(*entry, at, "regrowth_per_hour", 0, 1'000'000);
        growths.push_back(g);
    }
    return growths;
}

// Reads the optional [[annexes]]. Each kind from 1 to 99 appears once, needs names any known item
// kind, and grows goes through readGrowths under this annex's path.
void readAnnexes(Reader& r, const toml::table& root, World& world) {
    Construction& c = world.construction;
    if (!root.get("annexes")) {
        return;
    }
    const auto tables = r.tables(root, "annexes");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("annexes", i);
        r.onlyKeys(t, path, {"kind", "name", "needs", "material_cap", "grows", "inscriptions"});
        Construction::Annex annex;
        annex.kind = r.integer(t, path, "kind", 1, MAX_ANNEX_KIND);
        // c.annex searches the annexes pushed so far, so a repeated kind fails at its second
        // entry.
        if (c.annex(annex.kind)) {
            r.fail(t.get("kind"), path + ".kind", "this kind is listed twice");
        }
        annex.name = r.name(t, path, "name");
        annex.needs = r.integer(t, path, "needs", 1, MAX_ID);
        if (!world.items.findKind(annex.needs)) {
            r.fail(t.get("needs"), path + ".needs", "the id of an item of [[items]] is needed");
        }
        annex.materialCap = r.integer(t, path, "material_cap", 1, 1'000'000);
        annex.grows = readGrowths(r, t, path, world);
        // An absent inscriptions key stores 0; a written value must lie between 1 and 200, so 0
        // cannot be written explicitly.
        annex.inscriptions = t.get("inscriptions") ? r.integer(t, path, "inscriptions", 1, MAX_INSCRIPTIONS) : 0;
        c.annexes.push_back(std::move(annex));
    }
}

} // namespace

// Place keys are checked before any building section, with a null node, because the places are
// already parsed structures. Plain numbers are left to buildings and the "annex" prefix to
// annexes.
void readBuildings(Reader& r, const toml::table& root, World& world) {
    for (const World::Place& place : world.places) {
        // find_first_not_of also returns npos for an empty key, so an empty key counts as a plain
        // number here.
        if (place.key.find_first_not_of("0123456789") == std::string::npos) {
            r.fail(nullptr, "places", "the key \"" + place.key + "\" is a plain number, which buildings use");
        }
        // rfind from position 0 is a prefix test: "annexe1" fails, "my_annex" passes.
        if (place.key.rfind("annex", 0) == 0) {
            r.fail(nullptr, "places", "the key \"" + place.key + "\" starts with \"annex\", which annexes use");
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
        // With no sites read, readSites fails on any place offering "建造".
        readSites(r, root, world);
        return;
    }
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path, {"min_materials", "core_items", "picture", "actions", "annex_limit", "token_item", "tokens"});
    Construction& c = world.construction;
    // Read first: readSites uses it as the lower bound of each site's material_cap.
    c.minMaterials = r.integer(t, path, "min_materials", 1, 1000);
    c.coreItems = itemList(r, t, path, "core_items", world);
    c.picture = r.link(t, path, "picture");
    c.actions = buildingActions(r, t, path);
    // annex_limit is optional and stored as 0 when absent; a written value must lie between 1 and
    // 90.
    c.annexLimit = t.get("annex_limit") ? r.integer(t, path, "annex_limit", 1, 90) : 0;
    // tokens is accepted only together with token_item. With token_item it is read in the range 0
    // to 10, and token_item must name a kind of type 7.
    if (t.get("token_item")) {
        c.tokenItem = r.integer(t, path, "token_item", 1, MAX_ID);
        const ItemCatalog::Kind* token = world.items.findKind(c.tokenItem);
        if (!token || token->type != TOKEN_TYPE) {
            r.fail(t.get("token_item"), path + ".token_item", "the id of an item of type 7 (阵法) is needed");
        }
        c.tokensOnCreation = r.integer(t, path, "tokens", 0, 10);
    } else if (t.get("tokens")) {
        r.fail(t.get("tokens"), path + ".tokens", "needs token_item");
    }
    // Sites come after min_materials, and annexes last; both rely on the places and items loaded
    // before readBuildings.
    readSites(r, root, world);
    readAnnexes(r, root, world);
}

} // namespace qp::server::worldLoader
