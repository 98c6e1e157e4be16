/*
 * Reads the [[places]] tables and the optional [flight] table into the world, with every value
 * checked through the shared Reader, so the first bad value throws a LoadError naming file, line
 * and field. readPlaces works in two passes. The first reads each place's own fields and rejects a
 * repeated key. The second checks that every leave and area key names a place, so a place may name
 * one listed after it. Then the [start] key must name a place with the same name, and readFlight
 * runs last because it needs world.places and world.realms already filled.
 */
#include "server/world/PlacesLoader.h"

#include <set>

namespace qp::server::worldLoader {
namespace {

// The actions a place may offer, as the client reads them.
const char* const KNOWN_ACTIONS[] = {"资源", "离开", "展开", "建造", "扩建", "飞行", "信息"};

constexpr std::size_t MAX_PLACE_DESCRIPTION_CHARACTERS = 600;
constexpr std::size_t MAX_SUMMARY_CHARACTERS = 60;
// Caps only the areas a place lists in the file; areasOf may return more once places made at run
// time are added.
constexpr std::size_t MAX_AREAS = 30;

// A text shown to players: GBK-representable, 1 to `most` characters, no '|' (the separators of
// the replies that carry it) and no control character but a line break where `lines` allows it.
ByteSet shownText(Reader& r, const toml::table& t, const std::string& path, std::string_view key, std::size_t most,
                  bool lines) {
    const std::string field = Reader::join(path, key);
    const toml::node* node = t.get(key);
    if (!node) {
        r.fail(&t, field, "missing");
    }
    const auto value = node->value_exact<std::string>();
    if (!value) {
        r.fail(node, field, "a text is needed");
    }
    const ByteSet text = gbk(*value);
    const std::size_t characters = gbkCharacterCount(text);
    // The round trip back to UTF-8 rejects characters GBK cannot hold: if the conversion loses or
    // replaces one, the decoded text no longer equals the value.
    if (characters == 0 || characters > most || gbkToUtf8(text) != *value) {
        r.fail(node, field, "1 to " + std::to_string(most) + " characters that GBK can hold are needed");
    }
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F count as control characters; '\n' passes only when `lines` is
        // true, so the description may span lines but the summary may not.
        if (c == '|' || u == 0x7F || (u < 0x20 && !(lines && c == '\n'))) {
            r.fail(node, field,
                   lines ? "no '|' or control character but a line break may appear in it"
                         : "no '|', line break or control character may appear in it");
        }
    }
    return text;
}

// An absent key gives an empty list, so a place without areas and a flight without destinations
// are both allowed.
std::vector<std::string> keyList(Reader& r, const toml::table& t, const std::string& path, std::string_view key) {
    std::vector<std::string> keys;
    const toml::node* node = t.get(key);
    if (!node) {
        return keys;
    }
    const toml::array* array = node->as_array();
    if (!array) {
        r.fail(node, Reader::join(path, key), "a list of place keys is needed");
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
        // Each string is put into a one-entry table so Reader::key's rule (1 to 64 of a-z, 0-9,
        // '_') can be reused. That table has no source line, so its error is caught and thrown
        // again pointing at the array element; indexed counts from 1, so the first element is
        // reported as areas[1].
        toml::table item;
        const toml::node& element = (*array)[i];
        const auto text = element.value_exact<std::string>();
        if (!text) {
            r.fail(&element, Reader::indexed(Reader::join(path, key), i), "a place key is needed");
        }
        item.insert("k", *text);
        // Reuse the key rule; the item's own line is the better place to point at.
        try {
            keys.push_back(r.key(item, Reader::indexed(Reader::join(path, key), i), "k"));
        } catch (const LoadError&) {
            r.fail(&element, Reader::indexed(Reader::join(path, key), i),
                   "a key of lower-case letters, digits and '_' is needed");
        }
    }
    return keys;
}

// A missing key is an error, but an empty list passes and gives empty rows; two actions A and B
// give "A//B" in GBK.
ByteSet actionRows(Reader& r, const toml::table& t, const std::string& path) {
    const std::string field = Reader::join(path, "actions");
    const toml::node* node = t.get("actions");
    if (!node) {
        r.fail(&t, field, "missing (a list such as [\"离开\", \"信息\"] is needed)");
    }
    const toml::array* array = node->as_array();
    if (!array) {
        r.fail(node, field, "a list of actions is needed");
    }
    ByteSet rows;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const toml::node& element = (*array)[i];
        const auto text = element.value_exact<std::string>();
        // A non-string element leaves `text` empty, so `known` is false and fail throws before
        // *text is read below.
        const bool known = text && std::any_of(std::begin(KNOWN_ACTIONS), std::end(KNOWN_ACTIONS),
                                               [&](const char* a) { return *text == a; });
        if (!known) {
            r.fail(&element, Reader::indexed(field, i),
                   "one of \"资源\", \"离开\", \"展开\", \"建造\", \"扩建\", \"飞行\", \"信息\" is needed");
        }
        // `seen` holds the UTF-8 forms of the actions, so a repeat is caught before it is joined.
        if (!seen.insert(*text).second) {
            r.fail(&element, Reader::indexed(field, i), "this action is listed twice");
        }
        if (!rows.empty()) {
            rows += "//";
        }
        rows += gbk(*text);
    }
    return rows;
}

// A key named somewhere must be a place of the file.
void needPlace(Reader& r, const World& world, const toml::node* at, const std::string& field, const std::string& key) {
    // The check sees only places already pushed into world.places (and morePlaces when set), which
    // is why readPlaces checks keys only after its first pass.
    if (!world.findPlace(key)) {
        r.fail(at, field, "no place has the key \"" + key + "\"");
    }
}

// Without [flight], world.flight keeps its defaults: realm 0, no cooldown and no destinations.
void readFlight(Reader& r, const toml::table& root, World& world) {
    const toml::node* node = root.get("flight");
    if (!node) {
        return;
    }
    const std::string path = "flight";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path, {"min_realm", "cooldown_seconds", "destinations"});
    const ByteSet realmName = r.name(t, path, "min_realm");
    const auto realm = std::find_if(world.realms.begin(), world.realms.end(),
                                    [&](const World::Realm& each) { return each.name == realmName; });
    if (realm == world.realms.end()) {
        r.fail(t.get("min_realm"), path + ".min_realm", "one of the realms is needed");
    }
    // min_realm is given by name but stored as an index; naming the second realm of [[realms]]
    // stores 1.
    world.flight.minRealm = realm - world.realms.begin();
    world.flight.cooldownSeconds = r.integer(t, path, "cooldown_seconds", 0, 86'400);
    world.flight.destinations = keyList(r, t, path, "destinations");
    // The array is fetched again only so each error can point at the element's own line; keyList
    // has already required it to be a list.
    const toml::array* destinations = t.get("destinations") ? t.get("destinations")->as_array() : nullptr;
    for (std::size_t i = 0; i < world.flight.destinations.size(); ++i) {
        needPlace(r, world, destinations ? destinations->get(i) : &t, Reader::indexed(path + ".destinations", i),
                  world.flight.destinations[i]);
    }
}

} // namespace

// Without [[places]], the start from [start] becomes the only place, with `leave` pointing back to
// itself and no picture, texts, actions or areas.
void readPlaces(Reader& r, const toml::table& root, World& world) {
    if (!root.get("places")) {
        World::Place start = world.start;
        start.leave = start.key;
        world.places.push_back(std::move(start));
        readFlight(r, root, world);
        return;
    }
    const auto tables = r.tables(root, "places");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("places", i);
        r.onlyKeys(t, path, {"key", "name", "picture", "summary", "description", "actions", "leave", "areas"});
        World::Place place;
        place.key = r.key(t, path, "key");
        // Only earlier places are searched, so of two places with one key the second is the one
        // reported.
        if (world.findPlace(place.key)) {
            r.fail(t.get("key"), path + ".key", "this key is used by an earlier place");
        }
        place.name = r.name(t, path, "name");
        place.picture = r.link(t, path, "picture");
        place.summary = shownText(r, t, path, "summary", MAX_SUMMARY_CHARACTERS, false);
        // The summary alone also refuses '/'; the description accepts it.
        if (place.summary.find('/') != ByteSet::npos) {
            r.fail(t.get("summary"), path + ".summary", "no '/' may appear in it");
        }
        place.description = shownText(r, t, path, "description", MAX_PLACE_DESCRIPTION_CHARACTERS, true);
        place.actions = actionRows(r, t, path);
        // Only the form is checked here: the key may name a place listed later, so whether it
        // exists is checked in the second pass.
        place.leave = r.key(t, path, "leave");
        place.areas = keyList(r, t, path, "areas");
        if (place.areas.size() > MAX_AREAS) {
            r.fail(t.get("areas"), path + ".areas", "at most " + std::to_string(MAX_AREAS) + " areas");
        }
        world.places.push_back(std::move(place));
    }
    // Keys may point forward: check them once every place is known.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("places", i);
        // The first pass pushed one place per table, in order, so index i matches tables[i].
        const World::Place& place = world.places[i];
        needPlace(r, world, t.get("leave"), path + ".leave", place.leave);
        const toml::array* areas = t.get("areas") ? t.get("areas")->as_array() : nullptr;
        for (std::size_t a = 0; a < place.areas.size(); ++a) {
            needPlace(r, world, areas ? areas->get(a) : &t, Reader::indexed(path + ".areas", a), place.areas[a]);
        }
    }
    // readStart checked only the key's form; here it must name a place of the file.
    const World::Place* start = world.findPlace(world.start.key);
    if (!start) {
        r.fail(root.get("start"), "start.place", "no place has the key \"" + world.start.key + "\"");
    }
    // `start` is not null here, because fail never returns.
    if (start->name != world.start.name) {
        r.fail(root.get("start"), "start.name", "the start place's name in [[places]] differs");
    }
    readFlight(r, root, world);
}

} // namespace qp::server::worldLoader
