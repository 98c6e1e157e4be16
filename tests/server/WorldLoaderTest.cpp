/*
 * Checks the world loader three ways: builtIn for the world that ships, parse for TOML text
 * together with a file name used in messages, and loadFile for a file on disk. SMALL is a minimal
 * valid world, and PLACES and BUILDINGS extend it. Each table of cases changes one spot of such a
 * text and expects parse to fail with a message containing a "file:line: field: reason" fragment.
 * Matching is by substring, so an expected fragment may be only the start of the message, or lack
 * the line.
 */
#include "server/world/WorldLoader.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace qp::server;

namespace {

TEST(WorldLoader, TheBuiltInWorldHasTheRacesSexesAndRealms) {
    std::string error;
    // builtIn fills error and returns an empty result on failure, so the message is printed when
    // the ASSERT fails.
    const auto world = worldLoader::builtIn(error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(world->character.talentPoints, 10);
    ASSERT_EQ(world->sexes.size(), 2u);
    EXPECT_TRUE(world->findSex(qp::gbk("男性")));
    EXPECT_TRUE(world->findSex(qp::gbk("女性")));
    EXPECT_EQ(world->findSex(qp::gbk("男性"))->avatar, "/avatars/male.png");
    const struct {
        const char* race;
        Attributes::Index attribute;
        int64_t innate;
    } innate[] = {
        {"人族", Attributes::MIND, 1},         {"人族", Attributes::COMPREHENSION, 1}, {"人族", Attributes::SENSE, 0},
        {"妖族", Attributes::CONSTITUTION, 2}, {"魔族", Attributes::AGILITY, 1},       {"魔族", Attributes::LUCK, 0},
        {"古族", Attributes::SOUL, 1},
    };
    for (const auto& i : innate) {
        // Names are compared as GBK bytes, so lookups pass qp::gbk of the literal.
        const auto* race = world->findRace(qp::gbk(i.race));
        ASSERT_TRUE(race) << i.race;
        EXPECT_EQ(race->innate[i.attribute], i.innate) << i.race << " " << i.attribute;
    }
    EXPECT_EQ(world->races.size(), 4u);
    // sum() totals one race's innate values across all attributes.
    EXPECT_EQ(world->findRace(qp::gbk("古族"))->innate.sum(), 7);
    // Realms keep their file order; front() is the first realm listed.
    EXPECT_EQ(world->realms.front().name, qp::gbk("炼气期"));
    EXPECT_EQ(world->start.key, "qingping_town");
    EXPECT_GE(world->places.size(), 15u);
    EXPECT_EQ(world->findPlace("qingping_town")->name, qp::gbk("青萍镇"));
}

// A small valid world; each case below breaks one line of it.
const std::string SMALL = R"([character]
talent_points = 4
start_age = 16
base_life = 100
life_per_constitution = 100
life_regen_per_minute = 10
identity = "散修"
none = "无"

[cultivation]
per_online_minute = 6
mind_bonus_percent = 10
presence_seconds = 660

[start]
place = "town"
name = "小镇"

[[sexes]]
name = "男性"
avatar = "/avatars/male.png"
body = "http://example.org/body.png"

[[races]]
name = "人族"
innate = { constitution = 0, comprehension = 1, mind = 1, sense = 0, soul = 0, luck = 0, agility = 0 }

[[races]]
name = "妖族"
innate = { constitution = 2, comprehension = 0, mind = 0, sense = 0, soul = 0, luck = 0, agility = 0 }

[[realms]]
name = "炼气期"
cultivation_cap = 1000
lifespan = 120

[[realms]]
name = "筑基期"
cultivation_cap = 5000
lifespan = 200

[backpack]
capacity = 40

[gathering]
saving_per_agility = 20
saving_cap = 600
slack_ms = 300

[[item_attributes]]
id = 1
name = "药力"
explanation = "药性之力。"

[[items]]
id = 301
name = "灵草"
type = 3
picture = "/items/lingcao.png"
description = "常见的灵药。/换行符/炼丹主药。"
attributes = [{ id = 1, value = 3 }]

[[resources]]
id = 1
place = "town"
item = 301
quantity = 10
ticks = 5
yield = 1
regrowth_per_hour = 6

[[items]]
id = 1101
name = "功法玉简"
type = 11
picture = "/items/gongfayujian.png"
description = "刻印了功法的玉简。"

[meditation]
step_base = 5
step_per_comprehension = 1
chance_base_percent = 60
chance_per_comprehension = 5
cooldown_seconds = 60
slack_ms = 1000

[techniques]
min_realm = "炼气期"
create_cultivation = 100
create_insights = 1
create_total = 60
max_level = 9
cultivation_per_level = 100
breakthrough_every = 3
breakthrough_total = 90
insights_per_level = 1
engrave_cultivation = 200
learn_chance_percent = 80
scroll_item = 1101
icon = "/items/gongfa.png"

[great_daos]
min_realm = "炼气期"
create_cultivation = 300
create_insights = 1
create_total = 90
max_level = 9
cultivation_per_level = 300
breakthrough_total = 120
insights_per_level = 1
max_count = 9
picture = "/items/dadao.png"
)";

// Only the first occurrence is replaced, which is why some cases add context: "place = \"town\""
// alone would hit [start], so the resource case matches "place = \"town\"\nitem".
std::string replaced(const std::string& from, const std::string& to) {
    std::string text = SMALL;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(WorldLoader, ErrorsNameFileLineAndField) {
    std::string error;
    // SMALL itself must parse, so each failure below comes from its single change.
    ASSERT_TRUE(worldLoader::parse(SMALL, "small.toml", error)) << error;

    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {replaced("talent_points = 4", "talent_points = -4"), "small.toml:2: character.talent_points: a whole number"},
        {replaced("talent_points = 4", "talent_points = \"4\""),
         "small.toml:2: character.talent_points: a whole number"},
        {replaced("start_age = 16", "start_ag = 16"), "small.toml:3: character.start_ag: unknown key"},
        {replaced("identity = \"散修\"\n", ""), "small.toml:1: character.identity: missing"},
        {replaced("mind = 1, sense", "mind = 101, sense"),
         "small.toml:26: races[1].innate.mind: a whole number from 0 to 100"},
        {replaced("luck = 0, agility = 0 }\n\n[[races]]", "luck = 0 }\n\n[[races]]"),
         "small.toml:26: races[1].innate.agility: missing"},
        {replaced("name = \"妖族\"", "name = \"人族\""), "small.toml:29: races[2].name: this race is listed twice"},
        {replaced("name = \"妖族\"", "name = \"妖|族\""), "small.toml:29: races[2].name: no blank"},
        {replaced("name = \"男性\"", "name = \"\""), "small.toml:20: sexes[1].name: 1 to 16 characters"},
        {replaced("avatar = \"/avatars/male.png\"", "avatar = \"ftp://x\""), "small.toml:21: sexes[1].avatar: a path"},
        {replaced("cultivation_cap = 5000", "cultivation_cap = 1000"),
         "small.toml:39: realms[2].cultivation_cap: each realm's cap must be above"},
        {replaced("place = \"town\"", "place = \"Town Square\""), "small.toml:16: start.place: a key"},
        {replaced("presence_seconds = 660", "presence_seconds = 660\nextra = 1"),
         "small.toml:14: cultivation.extra: unknown key"},
        {replaced("[[sexes]]", "[[sexes]"), "small.toml:19:"},
        {replaced("[start]\nplace = \"town\"\nname = \"小镇\"\n", ""), "start: missing"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(worldLoader::parse(c.text, "small.toml", message)) << c.error;
        EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message << "\nwanted: " << c.error;
    }
}

TEST(WorldLoader, ItemErrorsNameFileLineAndField) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {replaced("capacity = 40", "capacity = 0"), "small.toml:43: backpack.capacity: a whole number from 1"},
        {replaced("saving_cap = 600", "saving_cap = 1000"), "small.toml:47: gathering.saving_cap: a whole number"},
        {replaced("type = 3", "type = 13"), "small.toml:58: items[1].type: a whole number from 1 to 12"},
        {replaced("type = 3", "kind = 3"), "items[1].kind: unknown key"},
        {replaced("{ id = 1, value = 3 }", "{ id = 2, value = 3 }"),
         "small.toml:61: items[1].attributes[1].id: no [[item_attributes]] has this id"},
        {replaced("{ id = 1, value = 3 }", "{ id = 1, value = 0 }"), "items[1].attributes[1].value: a value other"},
        {replaced("description = \"常见", "description = \"|常见"), "small.toml:60: items[1].description: no control"},
        {replaced("item = 301", "item = 302"), "small.toml:66: resources[1].item: no [[items]] has this id"},
        {replaced("ticks = 5", "ticks = 0"), "small.toml:68: resources[1].ticks: a whole number from 1"},
        {replaced("place = \"town\"\nitem", "place = \"Town\"\nitem"), "small.toml:65: resources[1].place: a key"},
        {replaced("place = \"town\"\nitem", "place = \"field\"\nitem"),
         "small.toml:65: resources[1].place: no place has the key \"field\""},
        {SMALL + "\n[[resources]]\nid = 2\nplace = \"town\"\nitem = 301\nquantity = 1\nticks = 1\nyield = 1\n"
                 "regrowth_per_hour = 0\n",
         "small.toml:117: resources[2].item: this place already has a resource of this item"},
        {replaced("[[items]]\nid = 301", "[[items]]\nid = 0"), "small.toml:56: items[1].id: a whole number from 1"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(worldLoader::parse(c.text, "small.toml", message)) << c.error;
        EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message << "\nwanted: " << c.error;
    }
}

TEST(WorldLoader, TechniqueAndGreatDaoErrorsNameFileLineAndField) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {replaced("scroll_item = 1101", "scroll_item = 301"),
         "small.toml:99: techniques.scroll_item: an [[items]] id of type 11"},
        {replaced("min_realm = \"炼气期\"\ncreate_cultivation = 100",
                  "min_realm = \"元婴期\"\ncreate_cultivation = 100"),
         "small.toml:88: techniques.min_realm: one of the realms is needed"},
        {replaced("chance_base_percent = 60", "chance_base_percent = 101"),
         "small.toml:82: meditation.chance_base_percent: a whole number from 0 to 100"},
        {replaced("picture = \"/items/dadao.png\"", "picture = \"ftp://dadao.png\""),
         "small.toml:112: great_daos.picture: a path"},
        {replaced("max_count = 9", "max_count = 9\nbreakthrough_every = 3"),
         "great_daos.breakthrough_every: unknown key"},
        {replaced("[great_daos]", "[great_dao]"), "great_dao: unknown key"},
        {replaced("create_total = 60", "create_total = 0"), "techniques.create_total: a whole number from 1"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(worldLoader::parse(c.text, "small.toml", message)) << c.error;
        EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message << "\nwanted: " << c.error;
    }
}

// SMALL with two places and flight; each case below breaks one line of it.
const std::string PLACES = SMALL + R"(
[flight]
min_realm = "筑基期"
cooldown_seconds = 60
destinations = ["town"]

[[places]]
key = "town"
name = "小镇"
picture = "/places/town.png"
summary = "一座小镇。"
description = """
小镇。
有一口井。"""
actions = ["展开", "信息"]
leave = "town"
areas = ["well"]

[[places]]
key = "well"
name = "古井"
picture = "/places/well.png"
summary = "井水清冽。"
description = "井边长着青苔。"
actions = ["离开", "资源"]
leave = "town"
)";

TEST(WorldLoader, PlacesAreCheckedAndTheirWaysLeadToPlaces) {
    std::string error;
    const auto world = worldLoader::parse(PLACES, "places.toml", error);
    ASSERT_TRUE(world) << error;
    ASSERT_EQ(world->places.size(), 2u);
    // The actions array is stored as one GBK text joined with "//".
    EXPECT_EQ(world->places[0].actions, qp::gbk("展开//信息"));
    EXPECT_EQ(world->places[0].areas, std::vector<std::string>{"well"});
    // minRealm holds the realm's position from 0: 筑基期 is the second realm listed, hence 1.
    EXPECT_EQ(world->flight.minRealm, 1);
    // An unknown place key falls back to the start place, town.
    EXPECT_EQ(&world->placeOrStart("gone"), world->findPlace("town"));

    const auto broken = [](const std::string& from, const std::string& to) {
        std::string text = PLACES;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {broken("areas = [\"well\"]", "areas = [\"pond\"]"),
         "places.toml:129: places[1].areas[1]: no place has the key \"pond\""},
        {PLACES.substr(0, PLACES.rfind("leave = \"town\"")) + "leave = \"nowhere\"\n",
         "places[2].leave: no place has the key"},
        {broken("[\"离开\", \"资源\"]", "[\"离开\", \"跳舞\"]"), "places.toml:137: places[2].actions[2]: one of"},
        {broken("key = \"well\"", "key = \"town\""), "places[2].key: this key is used by an earlier place"},
        {broken("summary = \"井水清冽。\"", "summary = \"井水/清冽\""), "places[2].summary: no '/'"},
        {broken("description = \"井边长着青苔。\"", "description = \"井边|青苔\""), "places[2].description: no '|'"},
        {broken("min_realm = \"筑基期\"", "min_realm = \"元婴期\""), "flight.min_realm: one of the realms"},
        {broken("destinations = [\"town\"]", "destinations = [\"moon\"]"), "flight.destinations[1]: no place"},
        {broken("place = \"town\"", "place = \"well\""), "start.name: the start place's name"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(worldLoader::parse(c.text, "places.toml", message)) << c.error;
        EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message << "\nwanted: " << c.error;
    }
}

TEST(WorldLoader, TheBuiltInWorldHasItemsOfEveryGatheredTypeAndResourcesOfKnownKinds) {
    std::string error;
    const auto world = worldLoader::builtIn(error);
    ASSERT_TRUE(world) << error;
    const ItemCatalog& items = world->items;
    EXPECT_GE(items.kinds.size(), 30u);
    // Each of these item types must have at least one item in the built-in catalog.
    for (const int64_t type : {1, 2, 3, 5, 6, 8, 9}) {
        EXPECT_TRUE(std::any_of(items.kinds.begin(), items.kinds.end(),
                                [type](const ItemCatalog::Kind& k) { return k.type == type; }))
            << "type " << type;
    }
    // Every resource lies at a place of the map that offers "资源".
    EXPECT_FALSE(items.resources.empty());
    for (const ItemCatalog::Resource& resource : items.resources) {
        const World::Place* place = world->findPlace(resource.place);
        ASSERT_TRUE(place) << resource.place;
        EXPECT_NE(place->actions.find(qp::gbk("资源")), qp::ByteSet::npos) << resource.place;
    }
    EXPECT_LT(items.gathering.savingCap, 1000);
}

TEST(WorldLoader, ReadsAFileAndNamesAMissingOne) {
    const auto path = std::filesystem::temp_directory_path() / "qp-world-test.toml";
    // The file is removed right after loading, so the second loadFile on the same path finds
    // nothing and must name the file.
    std::ofstream(path) << SMALL;
    std::string error;
    const auto world = worldLoader::loadFile(path.string(), error);
    std::filesystem::remove(path);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(world->character.talentPoints, 4);
    EXPECT_FALSE(worldLoader::loadFile(path.string(), error));
    EXPECT_NE(error.find("qp-world-test.toml: cannot be read"), std::string::npos) << error;
}

// PLACES with the well as a building site, a building material and one annex kind.
const std::string BUILDINGS = PLACES + R"(
[[items]]
id = 101
name = "青竹"
type = 1
picture = "/items/qingzhu.png"
description = "翠竹。"

[buildings]
min_materials = 5
core_items = [101]
picture = "/places/building.png"
actions = ["离开", "扩建", "信息"]

[[building_sites]]
place = "well"
limit = 2
material_cap = 20

[[annexes]]
kind = 20
name = "阵台"
needs = 301
material_cap = 30
)";

TEST(WorldLoader, BuildingSitesCoreMaterialsAndAnnexesAreChecked) {
    // Adds "建造" to the well's actions, the only line with exactly "离开" and "资源".
    const auto withBuilding = [](std::string text) {
        const std::string from = "actions = [\"离开\", \"资源\"]";
        return text.replace(text.find(from), from.size(), "actions = [\"离开\", \"资源\", \"建造\"]");
    };
    // Applies a change on top of withBuilding(BUILDINGS); a missing pattern is flagged and the
    // text returned unchanged.
    const auto changed = [&](std::string from, std::string to) {
        std::string text = withBuilding(BUILDINGS);
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    std::string error;
    const auto world = worldLoader::parse(withBuilding(BUILDINGS), "b.toml", error);
    ASSERT_TRUE(world) << error;
    const Construction& c = world->construction;
    ASSERT_TRUE(c.site("well"));
    EXPECT_EQ(c.site("well")->limit, 2);
    EXPECT_EQ(c.site("well")->materialCap, 20);
    EXPECT_FALSE(c.site("town"));
    EXPECT_TRUE(c.isCore(101));
    EXPECT_FALSE(c.isCore(301));
    ASSERT_TRUE(c.annex(20));
    EXPECT_EQ(c.annex(20)->needs, 301);
    // Building actions are joined with "//" like place actions.
    EXPECT_EQ(c.actions, qp::gbk("离开//扩建//信息"));

    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {BUILDINGS, "building_sites[1].place: a place that offers \"建造\" is needed"},
        {withBuilding(PLACES), "the place \"well\" offers \"建造\" but is no building site"},
        {changed("core_items = [101]", "core_items = [301]"), "buildings.core_items[1]: the id of an item of type 1"},
        {changed("needs = 301", "needs = 999"), "annexes[1].needs: the id of an item of [[items]] is needed"},
        {changed("kind = 20", "kind = 100"), "annexes[1].kind: a whole number from 1 to 99"},
        {changed("actions = [\"离开\", \"扩建\", \"信息\"]", "actions = [\"扩建\"]"), "a building must offer \"离开\""},
        {changed("material_cap = 20", "material_cap = 4"), "building_sites[1].material_cap: a whole number from 5"},
        {withBuilding(BUILDINGS) +
             "[[places]]\nkey = \"42\"\nname = \"四二\"\npicture = \"/places/x.png\"\n"
             "summary = \"数。\"\ndescription = \"数。\"\nactions = [\"离开\"]\nleave = \"town\"\n",
         "the key \"42\" is a plain number"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(worldLoader::parse(c.text, "b.toml", message)) << c.error;
        EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message << "\nwanted: " << c.error;
    }
}

} // namespace
