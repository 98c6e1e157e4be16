#include "server/world/WorldLoader.h"

#include "server/world/BuiltInWorld.h"
#include "text/Gbk.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace qp::server::worldLoader {
namespace {

constexpr int64_t MAX_FIGURE = 1'000'000'000'000LL;
constexpr std::size_t MAX_NAME_CHARACTERS = 16;

struct LoadError {
    std::string message;
};

// Walks the parsed file and turns each value into the world's types; the first wrong value
// throws a LoadError that names file, line and field.
class Reader {
public:
    explicit Reader(std::string fileName) : m_file(std::move(fileName)) {}

    [[noreturn]] void fail(const toml::node* at, const std::string& field, const std::string& what) const {
        std::ostringstream out;
        out << m_file;
        if (at && at->source().begin.line > 0) {
            out << ":" << at->source().begin.line;
        }
        out << ": " << field << ": " << what;
        throw LoadError{out.str()};
    }

    // Every key of `table` must be one of `known`: a misspelt key is an error, not a default.
    void onlyKeys(const toml::table& table, const std::string& path, std::initializer_list<std::string_view> known) {
        for (const auto& [key, value] : table) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
                fail(&value, join(path, key.str()), "unknown key");
            }
        }
    }

    const toml::table& table(const toml::table& parent, const std::string& parentPath, std::string_view key) {
        const std::string path = join(parentPath, key);
        const toml::node* node = parent.get(key);
        if (!node) {
            fail(&parent, path, "missing (a table is needed)");
        }
        if (!node->is_table()) {
            fail(node, path, "a table is needed");
        }
        return *node->as_table();
    }

    // The tables of an array of tables ([[key]]); at least one.
    std::vector<const toml::table*> tables(const toml::table& parent, std::string_view key) {
        const std::string path(key);
        const toml::node* node = parent.get(key);
        if (!node) {
            fail(&parent, path, "missing (at least one [[" + path + "]] is needed)");
        }
        const toml::array* array = node->as_array();
        if (!array || array->empty()) {
            fail(node, path, "at least one [[" + path + "]] table is needed");
        }
        std::vector<const toml::table*> result;
        for (std::size_t i = 0; i < array->size(); ++i) {
            const toml::node& item = (*array)[i];
            if (!item.is_table()) {
                fail(&item, indexed(path, i), "a table is needed");
            }
            result.push_back(item.as_table());
        }
        return result;
    }

    int64_t integer(const toml::table& table, const std::string& tablePath, std::string_view key, int64_t min,
                    int64_t max) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<int64_t>();
        if (!value || *value < min || *value > max) {
            fail(node, path,
                 "a whole number from " + std::to_string(min) + " to " + std::to_string(max) + " is needed");
        }
        return *value;
    }

    // A short text shown to players: GBK-representable, 1 to 16 characters, no control
    // characters, no blank and none of the separator characters '|' and '/'.
    ByteSet name(const toml::table& table, const std::string& tablePath, std::string_view key) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        if (!value) {
            fail(node, path, "a text is needed");
        }
        const ByteSet text = gbk(*value);
        const std::size_t characters = gbkCharacterCount(text);
        if (characters == 0 || characters > MAX_NAME_CHARACTERS || gbkToUtf8(text) != *value) {
            fail(node, path, "1 to 16 characters that GBK can hold are needed");
        }
        for (const char c : text) {
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '|' || c == '/') {
                fail(node, path, "no blank, control character, '|' or '/' may appear in it");
            }
        }
        return text;
    }

    // A picture link: a path on the picture host ("/avatars/male.png") or an http/https link.
    std::string link(const toml::table& table, const std::string& tablePath, std::string_view key) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        const bool hostPath = value && value->size() > 1 && value->front() == '/';
        const bool web = value && (value->rfind("http://", 0) == 0 || value->rfind("https://", 0) == 0);
        if (!value || (!hostPath && !web) || value->size() > 400 ||
            value->find_first_of(" |\t\r\n") != std::string::npos) {
            fail(node, path,
                 "a path on the picture host (\"/avatars/male.png\") or an http:// or https:// link is needed");
        }
        return *value;
    }

    std::string key(const toml::table& table, const std::string& tablePath, std::string_view key) {
        const std::string path = join(tablePath, key);
        const toml::node* node = need(table, path, key);
        const auto value = node->value_exact<std::string>();
        const bool ok = value && !value->empty() && value->size() <= 64 &&
                        value->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
        if (!ok) {
            fail(node, path, "a key of lower-case letters, digits and '_' is needed");
        }
        return *value;
    }

    static std::string join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
    static std::string indexed(const std::string& path, std::size_t index) {
        return path + "[" + std::to_string(index + 1) + "]";
    }

private:
    const toml::node* need(const toml::table& table, const std::string& path, std::string_view key) const {
        const toml::node* node = table.get(key);
        if (!node) {
            fail(&table, path, "missing");
        }
        return node;
    }

    std::string m_file;
};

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
    c.presenceSeconds = r.integer(t, path, "presence_seconds", 1, 86'400);
}

void readStart(Reader& r, const toml::table& root, World& world) {
    const std::string path = "start";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path, {"place", "name"});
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
        if (!world.realms.empty() && realm.cultivationCap <= world.realms.back().cultivationCap) {
            r.fail(t.get("cultivation_cap"), path + ".cultivation_cap",
                   "each realm's cap must be above the cap of the realm before it");
        }
        world.realms.push_back(std::move(realm));
    }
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
        out << fileName << ":" << e.source().begin.line << ":" << e.source().begin.column << ": " << e.description();
        error = out.str();
        return std::nullopt;
    }
    Reader reader(fileName);
    World world;
    try {
        reader.onlyKeys(root, "", {"character", "cultivation", "start", "sexes", "races", "realms"});
        readCharacter(reader, root, world);
        readCultivation(reader, root, world);
        readStart(reader, root, world);
        readSexes(reader, root, world);
        readRaces(reader, root, world);
        readRealms(reader, root, world);
    } catch (const LoadError& e) {
        error = e.message;
        return std::nullopt;
    }
    return world;
}

std::optional<World> loadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path, error);
}

std::optional<World> builtIn(std::string& error) {
    return parse(BUILT_IN_WORLD, "world.toml (built in)", error);
}

} // namespace qp::server::worldLoader
