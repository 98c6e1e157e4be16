/*
 * Reads [meditation], [techniques] and [great_daos] into world.cultivationRules, checking each
 * number against a fixed range. Techniques and great daos share the creation fields read by
 * readCreation and the level fields read by readLevels. Great daos have no breakthrough_every key,
 * so readLevels stores 1 for them. min_realm is stored as an index into world.realms, and
 * scroll_item must name an item kind of type 11. Realms and items must therefore be loaded before
 * readCultivationRules runs.
 */
#include "server/world/CultivationLoader.h"

#include <algorithm>

namespace qp::server::worldLoader {
namespace {

constexpr int64_t MAX_POINTS = 1'000'000;
constexpr int64_t MAX_LEVEL = 1000;

// Finds the realm whose name equals min_realm exactly and returns its position; the third realm
// listed gives 2. An unknown name fails.
int64_t realmIndex(Reader& r, const World& world, const toml::table& t, const std::string& path) {
    const ByteSet name = r.name(t, path, "min_realm");
    const auto realm = std::find_if(world.realms.begin(), world.realms.end(),
                                    [&](const World::Realm& each) { return each.name == name; });
    if (realm == world.realms.end()) {
        r.fail(t.get("min_realm"), path + ".min_realm", "one of the realms is needed");
    }
    return realm - world.realms.begin();
}

void readMeditation(Reader& r, const toml::table& root, CultivationRules& rules) {
    const std::string path = "meditation";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path,
               {"step_base", "step_per_comprehension", "chance_base_percent", "chance_per_comprehension",
                "cooldown_seconds", "slack_ms"});
    auto& m = rules.meditation;
    // The only field here that may be negative, down to -1,000,000.
    m.stepBase = r.integer(t, path, "step_base", -MAX_POINTS, MAX_POINTS);
    m.stepPerComprehension = r.integer(t, path, "step_per_comprehension", 0, MAX_POINTS);
    m.chanceBasePercent = r.integer(t, path, "chance_base_percent", 0, 100);
    m.chancePerComprehension = r.integer(t, path, "chance_per_comprehension", 0, 100);
    m.cooldownSeconds = r.integer(t, path, "cooldown_seconds", 0, 86'400);
    m.slackMs = r.integer(t, path, "slack_ms", 0, 5000);
}

CultivationRules::Creation readCreation(Reader& r, const World& world, const toml::table& t, const std::string& path) {
    CultivationRules::Creation c;
    // min_realm is stored as a position in world.realms, so reordering the realms changes what a
    // stored index means.
    c.minRealm = realmIndex(r, world, t, path);
    c.cultivation = r.integer(t, path, "create_cultivation", 0, MAX_FIGURE);
    c.insights = r.integer(t, path, "create_insights", 1, 1000);
    c.total = r.integer(t, path, "create_total", 1, MAX_POINTS);
    return c;
}

// With everyLevel set, breakthrough_every is not read and is fixed at 1. Otherwise it is read in
// the range 0 to MAX_LEVEL. Both callers list in onlyKeys exactly the keys this reads for them.
CultivationRules::Levels readLevels(Reader& r, const toml::table& t, const std::string& path, bool everyLevel) {
    CultivationRules::Levels l;
    l.maxLevel = r.integer(t, path, "max_level", 1, MAX_LEVEL);
    l.cultivationPerLevel = r.integer(t, path, "cultivation_per_level", 1, MAX_FIGURE);
    l.breakthroughEvery = everyLevel ? 1 : r.integer(t, path, "breakthrough_every", 0, MAX_LEVEL);
    l.breakthroughTotal = r.integer(t, path, "breakthrough_total", 1, MAX_POINTS);
    l.insightsPerLevel = r.integer(t, path, "insights_per_level", 1, 1000);
    return l;
}

void readTechniques(Reader& r, const toml::table& root, World& world) {
    const std::string path = "techniques";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path,
               {"min_realm", "create_cultivation", "create_insights", "create_total", "max_level",
                "cultivation_per_level", "breakthrough_every", "breakthrough_total", "insights_per_level",
                "engrave_cultivation", "learn_chance_percent", "scroll_item", "icon"});
    auto& tech = world.cultivationRules.techniques;
    tech.create = readCreation(r, world, t, path);
    tech.levels = readLevels(r, t, path, false);
    tech.engraveCultivation = r.integer(t, path, "engrave_cultivation", 0, MAX_FIGURE);
    tech.learnChancePercent = r.integer(t, path, "learn_chance_percent", 0, 100);
    // The id must also name a loaded kind of type 11, which is checked just below.
    tech.scrollItem = r.integer(t, path, "scroll_item", 1, 999'999'999);
    const ItemCatalog::Kind* scroll = world.items.findKind(tech.scrollItem);
    if (!scroll || scroll->type != ItemCatalog::TECHNIQUE_TYPE) {
        r.fail(t.get("scroll_item"), path + ".scroll_item", "an [[items]] id of type 11 (功法) is needed");
    }
    tech.icon = r.link(t, path, "icon");
}

void readGreatDaos(Reader& r, const toml::table& root, World& world) {
    const std::string path = "great_daos";
    const toml::table& t = r.table(root, "", path);
    r.onlyKeys(t, path,
               {"min_realm", "create_cultivation", "create_insights", "create_total", "max_level",
                "cultivation_per_level", "breakthrough_total", "insights_per_level", "max_count", "picture"});
    auto& daos = world.cultivationRules.greatDaos;
    daos.create = readCreation(r, world, t, path);
    // Passing true stores breakthroughEvery = 1, which is why [great_daos] lists no
    // breakthrough_every key.
    daos.levels = readLevels(r, t, path, true);
    daos.maxCount = r.integer(t, path, "max_count", 1, 1000);
    daos.picture = r.link(t, path, "picture");
}

} // namespace

// The sections are read in this order, so with several wrong values the first one in [meditation]
// is the one reported.
void readCultivationRules(Reader& r, const toml::table& root, World& world) {
    readMeditation(r, root, world.cultivationRules);
    readTechniques(r, root, world);
    readGreatDaos(r, root, world);
}

} // namespace qp::server::worldLoader
