/*
 * Turns a TOML world text into a World. A syntax error or any LoadError from the section readers
 * becomes a message in `error` and an empty optional. parse first rejects unknown root keys. It
 * then reads the sections in a fixed order, because later sections look up what earlier ones
 * filled: the start age is checked against the first realm's lifespan, places need start and
 * realms, and items come before cultivation rules and buildings. loadFile and builtIn only supply
 * the text and the name used in errors.
 */
#include "server/world/WorldLoader.h"

#include "server/world/BuildingsLoader.h"
#include "server/world/BuiltInWorld.h"
#include "server/world/CultivationLoader.h"
#include "server/world/ItemsLoader.h"
#include "server/world/PlacesLoader.h"
#include "server/world/WorldReader.h"
#include "text/Gbk.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace qp::server::worldLoader {
namespace {

void readCharacter(Reader& r, const toml::table& root, World& world) {
    const std::string path = "character";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path,
               {"talent_points", "start_age", "base_life", "life_per_constitution", "life_regen_per_minute", "identity",
                "none"});
    auto& c = world.character;
    c.talentPoints = r.integer(t, path, "talent_points", 0, 1000);
    c.startAge = r.integer(t, path, "start_age", 0, 10000);
    c.baseLife = r.integer(t, path, "base_life", 0, MAX_FIGURE);
    c.lifePerConstitution = r.integer(t, path, "life_per_constitution", 0, 1'000'000);
    c.lifeRegenPerMinute = r.integer(t, path, "life_regen_per_minute", 0, MAX_FIGURE);
    c.identity = r.name(t, path, "identity");
    c.none = r.name(t, path, "none");
    // With both at 0, maxLife would be 0 for every character whatever its 体质.
    if (c.baseLife == 0 && c.lifePerConstitution == 0) {
        r.fail(&t, path, "base_life and life_per_constitution cannot both be 0");
    }
}

void readCultivation(Reader& r, const toml::table& root, World& world) {
    const std::string path = "cultivation";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path, {"per_online_minute", "mind_bonus_percent", "presence_seconds"});
    auto& c = world.cultivation;
    c.perOnlineMinute = r.integer(t, path, "per_online_minute", 0, 1'000'000);
    c.mindBonusPercent = r.integer(t, path, "mind_bonus_percent", 0, 10'000);
    // The lower bound is 1, not 0, so a player always counts as online for at least a second after
    // being heard from.
    c.presenceSeconds = r.integer(t, path, "presence_seconds", 1, 86'400);
}

void readStart(Reader& r, const toml::table& root, World& world) {
    const std::string path = "start";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path, {"place", "name"});
    // Only the key's form is checked here; readPlaces later requires a place with this key and
    // this name.
    world.start.key = r.key(t, path, "place");
    world.start.name = r.name(t, path, "name");
}

void readSexes(Reader& r, const toml::table& root, World& world) {
    std::set<ByteSet> seen;
    const auto tables = r.tables(root, "sexes");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("sexes", i);
        r.onlyKeys(t, path, {"name", "avatar", "body"});
        // Braced initialisation runs the three reads left to right, so an error in name is
        // reported before one in avatar or body.
        World::Sex sex{r.name(t, path, "name"), r.link(t, path, "avatar"), r.link(t, path, "body")};
        if (!seen.insert(sex.name).second) {
            r.fail(t.get("name"), path + ".name", "this sex is listed twice");
        }
        world.sexes.push_back(std::move(sex));
    }
}

void readRaces(Reader& r, const toml::table& root, World& world) {
    std::set<ByteSet> seen;
    const auto tables = r.tables(root, "races");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("races", i);
        r.onlyKeys(t, path, {"name", "innate"});
        World::Race race;
        race.name = r.name(t, path, "name");
        if (!seen.insert(race.name).second) {
            r.fail(t.get("name"), path + ".name", "this race is listed twice");
        }
        const std::string innatePath = path + ".innate";
        const toml::table& innate = r.table(t, path, "innate");
        r.onlyKeys(innate, innatePath,
                   {ATTRIBUTE_KEYS[0], ATTRIBUTE_KEYS[1], ATTRIBUTE_KEYS[2], ATTRIBUTE_KEYS[3], ATTRIBUTE_KEYS[4],
                    ATTRIBUTE_KEYS[5], ATTRIBUTE_KEYS[6]});
        // Every attribute up to Attributes::COUNT must be present, each from 0 to 100; onlyKeys
        // above rejects any other key in the table.
        for (int a = 0; a < Attributes::COUNT; ++a) {
            race.innate.values[static_cast<std::size_t>(a)] =
                r.integer(innate, innatePath, ATTRIBUTE_KEYS[static_cast<std::size_t>(a)], 0, 100);
        }
        world.races.push_back(std::move(race));
    }
}

void readRealms(Reader& r, const toml::table& root, World& world) {
    std::set<ByteSet> seen;
    const auto tables = r.tables(root, "realms");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const toml::table& t = *tables[i];
        const std::string path = Reader::indexed("realms", i);
        r.onlyKeys(t, path, {"name", "cultivation_cap", "lifespan"});
        World::Realm realm;
        realm.name = r.name(t, path, "name");
        realm.cultivationCap = r.integer(t, path, "cultivation_cap", 1, MAX_FIGURE);
        realm.lifespan = r.integer(t, path, "lifespan", 1, 1'000'000);
        if (!seen.insert(realm.name).second) {
            r.fail(t.get("name"), path + ".name", "this realm is listed twice");
        }
        // Caps must rise strictly: caps of 100 and then 100 fail, as do 100 and then 90.
        if (!world.realms.empty() && realm.cultivationCap <= world.realms.back().cultivationCap) {
            r.fail(t.get("cultivation_cap"), path + ".cultivation_cap",
                   "each realm's cap must be above the cap of the realm before it");
        }
        world.realms.push_back(std::move(realm));
    }
    // tables() guarantees at least one realm, so front() exists. A start_age of 16 with a first
    // lifespan of 16 fails; the field is named realms[1] because indexed counts from 1.
    if (world.character.startAge >= world.realms.front().lifespan) {
        r.fail(tables.front()->get("lifespan"), "realms[1].lifespan",
               "a new character must be younger than the first realm's lifespan (character.start_age)");
    }
}

} // namespace

std::optional<World> parse(std::string_view text, const std::string& fileName, std::string& error) {
    toml::table root;
    try {
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        std::ostringstream out;
        // A TOML syntax error is reported as file:line:column: description, unlike the reader's
        // errors, which give no column.
        out << fileName << ":" << e.source().begin.line << ":" << e.source().begin.column << ": " << e.description();
        error = out.str();
        return std::nullopt;
    }
    Reader reader(fileName);
    World world;
    try {
        // Every root key that any section reader accepts; any other key fails before a section is
        // read.
        std::vector<std::string_view> keys = {"character", "cultivation", "start",  "sexes",
                                              "races",     "realms",      "places", "flight"};
        keys.insert(keys.end(), ITEM_KEYS.begin(), ITEM_KEYS.end());
        keys.insert(keys.end(), CULTIVATION_KEYS.begin(), CULTIVATION_KEYS.end());
        keys.insert(keys.end(), BUILDING_KEYS.begin(), BUILDING_KEYS.end());
        reader.onlyKeys(root, "", keys);
        readCharacter(reader, root, world);
        readCultivation(reader, root, world);
        readStart(reader, root, world);
        readSexes(reader, root, world);
        readRaces(reader, root, world);
        readRealms(reader, root, world);
        readPlaces(reader, root, world);
        readItems(reader, root, world);            // after the places: resources lie at them
        readCultivationRules(reader, root, world); // after the realms and the items
        readBuildings(reader, root, world);        // after the items: materials are items
    } catch (const LoadError& e) {
        error = e.message;
        return std::nullopt;
    }
    return world;
}

std::optional<World> loadFile(const std::string& path, std::string& error) {
    // Binary mode passes the file's bytes to the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    // Reads the whole stream into memory; the text is parsed only once it has been read in full.
    text << in.rdbuf();
    return parse(text.str(), path, error);
}

std::optional<World> builtIn(std::string& error) {
    // The name appears only in error messages, so they can be told apart from those of a file read
    // from disk.
    return parse(BUILT_IN_WORLD, "world.toml (built in)", error);
}

} // namespace qp::server::worldLoader
