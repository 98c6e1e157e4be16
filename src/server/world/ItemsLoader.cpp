/*
 * Reads the item sections in order: [backpack] and [gathering] rules, [[item_attributes]],
 * [[items]], then [[resources]]. Each later section checks its ids against the earlier ones: item
 * attribute values must name listed attributes, and resources must name loaded item kinds and
 * existing places. Ids are unique within their section, item names are unique too, and a place
 * holds at most one resource per item kind. Finally, each kind's description gets the places where
 * it lies.
 */
#include "server/world/ItemsLoader.h"

#include "server/world/WorldReader.h"

#include <set>
#include <utility>

namespace qp::server::worldLoader {
namespace {

// Character limit shared by attribute explanations and item descriptions.
constexpr std::size_t MAX_ITEM_DESCRIPTION_CHARACTERS = 400;

void readRules(Reader& r, const toml::table& root, ItemCatalog& items) {
    const toml::table& backpack = r.table(root, "", "backpack");
    r.onlyKeys(backpack, "backpack", {"capacity"});
    items.backpackCapacity = r.integer(backpack, "backpack", "capacity", 1, 1000);

    const std::string path = "gathering";
    const toml::table& g = r.table(root, "", path);
    r.onlyKeys(g, path, {"saving_per_agility", "saving_cap", "slack_ms", "cultivation_per_tick"});
    items.gathering.savingPerAgility = r.integer(g, path, "saving_per_agility", 0, 1000);
    // The cap of 900 keeps the per-tick saving well below 1000 ms, as ItemCatalog::Gathering
    // requires.
    items.gathering.savingCap = r.integer(g, path, "saving_cap", 0, 900);
    items.gathering.slackMs = r.integer(g, path, "slack_ms", 0, 5000);
    // Optional; it is stored as 0 when absent.
    items.gathering.cultivationPerTick =
        g.get("cultivation_per_tick") ? r.integer(g, path, "cultivation_per_tick", 0, 1'000'000) : 0;
}

void readAttributes(Reader& r, const toml::table& root, ItemCatalog& items) {
    const auto tables = r.tables(root, "item_attributes");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("item_attributes", i);
        r.onlyKeys(t, path, {"id", "name", "explanation"});
        // A braced initializer evaluates left to right, so id, then name, then explanation are
        // read, and the first bad one is reported.
        ItemCatalog::Attribute a{r.integer(t, path, "id", 1, MAX_ID), r.name(t, path, "name"),
                                 r.text(t, path, "explanation", MAX_ITEM_DESCRIPTION_CHARACTERS)};
        if (items.findAttribute(a.id)) {
            r.fail(t.get("id"), path + ".id", "this attribute id is listed twice");
        }
        items.attributes.push_back(std::move(a));
    }
}

std::vector<ItemCatalog::AttributeValue> readAttributeValues(Reader& r, const toml::table& t, const std::string& path,
                                                             const ItemCatalog& items) {
    std::vector<ItemCatalog::AttributeValue> values;
    const toml::node* node = t.get("attributes");
    if (!node) {
        return values;
    }
    // Present but not an array fails; an empty array gives no values.
    const toml::array* array = node->as_array();
    if (!array) {
        r.fail(node, path + ".attributes", "a list of { id = N, value = N } is needed");
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
        const std::string at = Reader::indexed(path + ".attributes", i);
        const toml::table* entry = (*array)[i].as_table();
        if (!entry) {
            r.fail(&(*array)[i], at, "{ id = N, value = N } is needed");
        }
        r.onlyKeys(*entry, at, {"id", "value"});
        ItemCatalog::AttributeValue v{r.integer(*entry, at, "id", 1, MAX_ID),
                                      r.integer(*entry, at, "value", -1'000'000, 1'000'000)};
        if (!items.findAttribute(v.attribute)) {
            r.fail(entry->get("id"), at + ".id", "no [[item_attributes]] has this id");
        }
        // Zero is rejected because AttributeValue holds only positive or negative values.
        if (v.value == 0) {
            r.fail(entry->get("value"), at + ".value", "a value other than 0 is needed");
        }
        values.push_back(v);
    }
    return values;
}

void readKinds(Reader& r, const toml::table& root, ItemCatalog& items) {
    std::set<ByteSet> names;
    const auto tables = r.tables(root, "items");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("items", i);
        r.onlyKeys(t, path, {"id", "name", "type", "picture", "description", "grade", "creator", "attributes"});
        ItemCatalog::Kind kind;
        kind.id = r.integer(t, path, "id", 1, MAX_ID);
        kind.name = r.name(t, path, "name");
        kind.type = r.integer(t, path, "type", ItemCatalog::FIRST_TYPE, ItemCatalog::LAST_TYPE);
        kind.picture = r.link(t, path, "picture");
        kind.description = r.text(t, path, "description", MAX_ITEM_DESCRIPTION_CHARACTERS);
        kind.grade = r.optionalName(t, path, "grade");
        kind.creator = r.optionalName(t, path, "creator");
        // Attribute values are read before the duplicate checks, so an error inside them is
        // reported before a repeated id or name.
        kind.attributes = readAttributeValues(r, t, path, items);
        if (items.findKind(kind.id)) {
            r.fail(t.get("id"), path + ".id", "this item id is listed twice");
        }
        // Names are compared as GBK bytes, so two items may not share a name even with different
        // ids.
        if (!names.insert(kind.name).second) {
            r.fail(t.get("name"), path + ".name", "this item name is listed twice");
        }
        items.kinds.push_back(std::move(kind));
    }
}

void readResources(Reader& r, const toml::table& root, const World& world, ItemCatalog& items) {
    const auto tables = r.tables(root, "resources");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("resources", i);
        r.onlyKeys(t, path, {"id", "place", "item", "quantity", "ticks", "yield", "regrowth_per_hour"});
        ItemCatalog::Resource res;
        res.id = r.integer(t, path, "id", 1, MAX_ID);
        res.place = r.key(t, path, "place");
        // Relies on the places being loaded before readItems.
        if (!world.findPlace(res.place)) {
            r.fail(t.get("place"), path + ".place", "no place has the key \"" + res.place + "\"");
        }
        res.kind = r.integer(t, path, "item", 1, MAX_ID);
        res.quantity = r.integer(t, path, "quantity", 1, 1'000'000);
        res.ticks = r.integer(t, path, "ticks", 1, 3600);
        res.yield = r.integer(t, path, "yield", 1, 1'000'000);
        res.regrowthPerHour = r.integer(t, path, "regrowth_per_hour", 0, 1'000'000);
        if (items.findResource(res.id)) {
            r.fail(t.get("id"), path + ".id", "this resource id is listed twice");
        }
        const ItemCatalog::Kind* kind = items.findKind(res.kind);
        // The kind is looked up among the [[items]] read just before, so resources must name those
        // ids.
        if (!kind) {
            r.fail(t.get("item"), path + ".item", "no [[items]] has this id");
        }
        // Types 11 and 12 are rejected, the same rule readGrowths applies to annex growths.
        if (kind->type == ItemCatalog::TECHNIQUE_TYPE || kind->type == ItemCatalog::LAST_TYPE) {
            r.fail(t.get("item"), path + ".item", "techniques and great daos cannot lie at a place");
        }
        // Keeping one resource per kind at a place lets resourceAt name a resource by place and
        // kind alone.
        if (items.resourceAt(res.place, res.kind)) {
            r.fail(t.get("item"), path + ".item", "this place already has a resource of this item");
        }
        items.resources.push_back(std::move(res));
    }
}

// Every item that lies somewhere says where in its description ("产于：落霞林、青萍溪"), so a
// player who holds or sees one learns where to find more.
void tellWhereTheyLie(World& world) {
    for (ItemCatalog::Kind& kind : world.items.kinds) {
        // An empty result leaves the description unchanged; otherwise a paragraph break and the
        // place list are appended.
        const ByteSet places = world.placesOf(kind.id);
        if (!places.empty()) {
            kind.description += gbk("/换行符/产于：") + places;
        }
    }
}

} // namespace

// The order matters: rules, then attributes, then kinds, then resources, each checked against what
// came before. tellWhereTheyLie runs last so that the resources are known.
void readItems(Reader& reader, const toml::table& root, World& world) {
    ItemCatalog& items = world.items;
    readRules(reader, root, items);
    readAttributes(reader, root, items);
    readKinds(reader, root, items);
    readResources(reader, root, world, items);
    tellWhereTheyLie(world);
}

} // namespace qp::server::worldLoader
