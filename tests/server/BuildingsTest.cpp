// Foundations, buildings and annexes against a real server on the built-in world: 青萍溪
// (green_brook) is a building site for five buildings with foundations of up to 20 materials;
// 灵木 (105) and 白玉石 (106) are core materials, 青石 (103) and 青竹 (101) plain ones; the annex
// 阵台 (kind 20) needs 玄晶 (205).
#include "TestServer.h"

#include "bot/CharacterSteps.h"
#include "bot/ScriptRunner.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/Database.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <gtest/gtest.h>

#include <sstream>

using qp::ByteSet;
using qp::gbk;
using qp::bot::BotClient;
using qp::test::TestServer;
using namespace qp::server;

namespace {

const std::string SITE = "green_brook";

std::vector<ByteSet> fieldsOf(const ByteSet& reply) {
    qp::FieldList fields(qp::separators::FIELD_SEPARATOR);
    fields.parse(reply);
    return fields.fields();
}

class Buildings : public ::testing::Test {
protected:
    // A logged-in player with a character, standing at `place`.
    std::unique_ptr<BotClient> player(const std::string& name, const std::string& place = SITE) {
        auto bot = server.loggedIn(name);
        EXPECT_EQ(qp::bot::characterSteps::create(*bot, qp::bot::characterSteps::NewCharacter("角色" + name)), 2);
        moveTo(*bot, place);
        return bot;
    }

    void sql(const BotClient& bot, const char* statement, const ByteSet& text = {}, int64_t number = 0) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare(statement);
        s.bind(1, bot.playerId());
        if (!text.empty()) {
            s.bindBlob(2, text);
        } else {
            s.bind(2, number);
        }
        ASSERT_TRUE(s.run()) << statement;
    }
    void moveTo(const BotClient& bot, const std::string& place) {
        sql(bot, "UPDATE characters SET place = ?2 WHERE player_id = ?1", ByteSet(place));
    }

    // Puts `quantity` of `item` into the player's backpack; the stack's id.
    ByteSet give(const BotClient& bot, int64_t item, int64_t quantity) {
        sql(bot, "INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, 0 + 1)", {}, item);
        if (quantity > 1) {
            auto stores = server.operatorStores();
            Statement s =
                stores->db->prepare("UPDATE backpack_stacks SET quantity = ?3 WHERE player_id = ?1 AND item_id = ?2");
            s.bind(1, bot.playerId()).bind(2, item).bind(3, quantity);
            EXPECT_TRUE(s.run());
        }
        return stackOf(bot, item);
    }
    // The player's stack of `item` as "id:quantity", or "none".
    ByteSet stackOf(const BotClient& bot, int64_t item) {
        auto stores = server.operatorStores();
        Statement s =
            stores->db->prepare("SELECT stack_id, quantity FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2");
        s.bind(1, bot.playerId()).bind(2, item);
        return s.step() == Statement::Step::Row ? ByteSet(std::to_string(s.int64(0))) : ByteSet("none");
    }
    int64_t carried(const BotClient& bot, int64_t item) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare(
            "SELECT COALESCE(SUM(quantity), 0) FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2");
        s.bind(1, bot.playerId()).bind(2, item);
        return s.step() == Statement::Step::Row ? s.int64(0) : -1;
    }
    int64_t held(const BotClient& bot) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare("SELECT COALESCE(SUM(quantity), 0) FROM held_materials WHERE player_id = ?1");
        s.bind(1, bot.playerId());
        return s.step() == Statement::Step::Row ? s.int64(0) : -1;
    }

    static ByteSet id(const BotClient& bot) { return bot.playerIdText(); }
    static ByteSet pour(BotClient& bot, const ByteSet& stack, int64_t quantity, const char* code = "19") {
        return bot.request(code, id(bot) + "|&|" + stack + "|&|" + std::to_string(quantity) + "|&|").value_or("none");
    }
    static ByteSet create(BotClient& bot, const std::string& name, int level = 1, const std::string& story = "一座小屋",
                          const ByteSet& outside = "0", const std::string& place = SITE) {
        const ByteSet data = gbk(name) + "|&|" + gbk("无限制") + "|&|4|&|" + outside + "|&||&|103|5|/|&|" + gbk(story) +
                             "|&|" + std::to_string(level) + "|&|" + place + "|&|" + id(bot) + "|&|";
        return bot.request("21", data).value_or("none");
    }
    static ByteSet show(BotClient& bot, const ByteSet& key) {
        return bot.request("10", key + "|&|" + id(bot)).value_or("none");
    }

    // Raises a building at the site for `owner` (5 materials, one of them core); its key.
    ByteSet raise(BotClient& owner, const std::string& name, int level) {
        moveTo(owner, SITE);
        EXPECT_EQ(fieldsOf(pour(owner, give(owner, 105, 1), 1)).size(), 4u);
        EXPECT_EQ(fieldsOf(pour(owner, give(owner, 103, 4), 4)).size(), 4u);
        const ByteSet key = create(owner, name, level);
        EXPECT_TRUE(qp::isDigits(key)) << key;
        return key;
    }

    TestServer server;
};

TEST_F(Buildings, HeldMaterialsSurviveARestartAndGoBackToTheBackpack) {
    auto alice = player("alice");
    const ByteSet wood = give(*alice, 105, 3), stone = give(*alice, 103, 10);
    const auto opened = fieldsOf(alice->request("17", id(*alice) + "|&|" + SITE + "|&|").value_or(""));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0].find("/places/green_brook.png"), ByteSet::npos);
    EXPECT_EQ(opened[1], "20");
    const ByteSet yuan(qp::separators::YUAN_SEPARATOR);
    EXPECT_EQ(opened[2], wood + yuan + gbk("灵木") + "|*|" + stone + yuan + gbk("青石"));
    EXPECT_EQ(alice->request("18", id(*alice) + "|&|" + stone + "|&|3|&|"), stone + "|&|10|&|");

    // The whole stack of 灵木 and part of the 青石 move into the foundation.
    EXPECT_EQ(pour(*alice, wood, 3), "105|&|" + gbk("灵木") + "|&|3|&|" + wood + "|&|");
    EXPECT_EQ(pour(*alice, stone, 2), "103|&|" + gbk("青石") + "|&|2|&|" + stone + "|&|");
    EXPECT_EQ(carried(*alice, 105), 0);
    EXPECT_EQ(carried(*alice, 103), 8);
    EXPECT_EQ(fieldsOf(alice->request("13", "1|105").value_or("")).size(), 7u) << "held, no longer carried";

    server.restart();
    std::string error;
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(held(*alice), 5);
    // Taken back after the restart: into the stack of the kind, or a new stack.
    EXPECT_EQ(alice->request("20", id(*alice) + "|&|103|&|2|&|"), stone + "|&|10|&|103|&|");
    const auto back = fieldsOf(alice->request("20", id(*alice) + "|&|105|&|3|&|").value_or(""));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1], "3");
    EXPECT_EQ(carried(*alice, 105), 3);
    EXPECT_EQ(held(*alice), 0);
    // Nothing more is held: taking back again is refused.
    EXPECT_EQ(alice->request("20", id(*alice) + "|&|105|&|1|&|"), ByteSet("-1"));
}

// The form lists only what was poured while it was open: a form that opens gets back what an
// earlier one left held, while the refresh after a withdrawal leaves the other rows held.
TEST_F(Buildings, AnOpeningFormGetsBackWhatAnEarlierFormLeftHeld) {
    auto alice = player("alice");
    const ByteSet wood = give(*alice, 105, 3), stone = give(*alice, 103, 10);
    const ByteSet opening = id(*alice) + "|&|" + SITE + "|&|";
    ASSERT_EQ(fieldsOf(alice->request("17", opening).value_or("")).size(), 3u);
    ASSERT_EQ(fieldsOf(pour(*alice, wood, 3)).size(), 4u);
    ASSERT_EQ(fieldsOf(pour(*alice, stone, 4)).size(), 4u);
    ASSERT_EQ(fieldsOf(alice->request("20", id(*alice) + "|&|103|&|4|&|").value_or("")).size(), 3u);
    ASSERT_EQ(fieldsOf(alice->request("17", opening).value_or("")).size(), 3u);
    EXPECT_EQ(held(*alice), 3) << "a refresh gave the open form's row back";

    // The form closed with the 灵木 in it; after a restart the next form opens with it offered.
    server.restart();
    std::string error;
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    const auto reopened = fieldsOf(alice->request("17", opening).value_or(""));
    ASSERT_EQ(reopened.size(), 3u);
    EXPECT_EQ(held(*alice), 0);
    EXPECT_EQ(carried(*alice, 105), 3);
    EXPECT_NE(reopened[2].find(gbk("灵木")), ByteSet::npos) << reopened[2];
}

TEST_F(Buildings, PouringRefusalsMoveNothing) {
    auto alice = player("alice");
    auto bob = player("bob");
    const ByteSet stone = give(*alice, 103, 30), herb = give(*alice, 301, 5), bobs = give(*bob, 103, 5);
    const struct {
        ByteSet stack;
        int64_t quantity;
        const char* answer;
    } cases[] = {
        {bobs, 1, "-2"},   // another player's stack
        {stone, 31, "-2"}, // more than the stack holds
        {stone, 21, "-3"}, // more than the foundation's cap of 20
        {herb, 1, "-3"},   // not a building material
        {stone, 0, "-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pour(*alice, c.stack, c.quantity), ByteSet(c.answer)) << c.stack << " x" << c.quantity;
    }
    EXPECT_EQ(alice->request("19", id(*alice) + "|&|" + stone + "|&|-1|&|"), ByteSet("-1"));
    EXPECT_EQ(alice->request("19", id(*bob) + "|&|" + stone + "|&|1|&|"), ByteSet("-1"));
    EXPECT_EQ(alice->request("18", id(*alice) + "|&|" + bobs + "|&|3|&|"), ByteSet("-2"));
    EXPECT_EQ(alice->request("18", id(*alice) + "|&|" + herb + "|&|3|&|"), ByteSet("-3"));

    // The cap counts what is held already; exactly the cap is fine.
    EXPECT_EQ(fieldsOf(pour(*alice, stone, 15)).size(), 4u);
    EXPECT_EQ(pour(*alice, stone, 6), ByteSet("-3"));
    EXPECT_EQ(fieldsOf(pour(*alice, stone, 5)).size(), 4u);

    // A place without "建造".
    moveTo(*alice, "town_gate");
    EXPECT_EQ(alice->request("17", id(*alice) + "|&|town_gate|&|"), ByteSet("-1"));
    EXPECT_EQ(pour(*alice, stone, 1), ByteSet("-3"));
    EXPECT_EQ(alice->request("17", id(*alice) + "|&|" + SITE + "|&|"), ByteSet("-1")) << "not where the player is";

    EXPECT_EQ(carried(*alice, 103), 10);
    EXPECT_EQ(carried(*alice, 301), 5);
    EXPECT_EQ(carried(*bob, 103), 5);
    EXPECT_EQ(held(*alice), 20);
    EXPECT_EQ(held(*bob), 0);
}

TEST_F(Buildings, CreatingNeedsEnoughMaterialsACoreOneAndAFreeWellFormedName) {
    auto alice = player("alice");
    auto bob = player("bob");
    const ByteSet stone = give(*alice, 103, 10), wood = give(*alice, 105, 2);
    ASSERT_EQ(fieldsOf(pour(*alice, stone, 4)).size(), 4u);
    EXPECT_EQ(create(*alice, "青溪小筑"), ByteSet("-2")) << "four materials";
    ASSERT_EQ(fieldsOf(pour(*alice, stone, 1)).size(), 4u);
    EXPECT_EQ(create(*alice, "青溪小筑"), ByteSet("-4")) << "no core material";
    ASSERT_EQ(fieldsOf(pour(*alice, wood, 1)).size(), 4u);

    const std::string longStory(2002, 'a');
    const struct {
        std::string name;
        int level;
        std::string story;
        ByteSet outside;
        const char* answer;
    } refused[] = {
        {"青萍镇", 1, "故事", "0", "-3"},    // a place of the world
        {"青溪|小筑", 1, "故事", "0", "-1"}, // separators in the name
        {"青溪/分隔符2/", 1, "故事", "0", "-1"},
        {"一二三四五六七八九十一二三四五六七", 1, "故事", "0", "-1"}, // 17 characters
        {"青溪小筑", 0, "故事", "0", "-1"},                           // levels outside 1 to 5
        {"青溪小筑", 6, "故事", "0", "-1"},
        {"青溪小筑", 1, longStory, "0", "-1"}, // 1,001 counted characters
        {"青溪小筑", 1, "故事|&|", "0", "-1"},
        {"青溪小筑", 1, "故事", "ftp://x.test/a.png", "-1"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(create(*alice, c.name, c.level, c.story, c.outside), ByteSet(c.answer)) << c.name << " " << c.level;
    }
    EXPECT_EQ(create(*bob, "空手"), ByteSet("-2")) << "bob holds nothing";
    EXPECT_EQ(held(*alice), 6);
    EXPECT_EQ(carried(*alice, 103), 5);

    // 2,001 bytes count 1,000 characters: accepted.
    const ByteSet key = create(*alice, "青溪小筑", 2, std::string(2001, 'b'), "https://pic.test/hut.png");
    ASSERT_TRUE(qp::isDigits(key)) << key;
    EXPECT_EQ(held(*alice), 0);
    EXPECT_EQ(carried(*alice, 105), 1);

    // The building is a place: shown with its picture and actions, listed at the site, its
    // story as "信息", and the owner stands in it.
    EXPECT_EQ(alice->request("09", id(*alice)), key);
    const auto place = fieldsOf(show(*alice, key));
    ASSERT_EQ(place.size(), 7u);
    EXPECT_EQ(place[1], gbk("青溪小筑"));
    EXPECT_EQ(place[2], "https://pic.test/hut.png");
    EXPECT_EQ(place[3], gbk("展开//离开//扩建//信息"));
    EXPECT_EQ(place[5], SITE);
    EXPECT_EQ(alice->request("59", key), ByteSet(std::string(2001, 'b')));
    EXPECT_EQ(fieldsOf(show(*alice, SITE)).size(), 7u);
    const ByteSet areas = alice->request("11", SITE + "|&|" + SITE).value_or("");
    EXPECT_EQ(areas.rfind(key + ByteSet(qp::separators::AREA_PART_SEPARATOR) + gbk("【青溪小筑】"), 0), 0u) << areas;

    // The name is taken now, also for another player; nothing of theirs is consumed.
    ASSERT_EQ(fieldsOf(pour(*bob, give(*bob, 106, 5), 5)).size(), 4u);
    EXPECT_EQ(create(*bob, "青溪小筑"), ByteSet("-3"));
    EXPECT_EQ(held(*bob), 5);

    // After a restart the building is still a place.
    server.restart();
    std::string error;
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(fieldsOf(show(*alice, key)).size(), 7u);
    ASSERT_TRUE(bob->reconnect(server.port(), error)) << error;
    EXPECT_EQ(create(*bob, "青溪小筑"), ByteSet("-3"));
}

TEST_F(Buildings, EachAccessLevelAdmitsTheOwnerAndJudgesOthers) {
    auto owner = player("owner");
    auto stranger = player("stranger");
    auto ally = player("ally");
    // The ally shares the owner's faction and is the owner's partner.
    sql(*owner, "UPDATE characters SET faction = ?2 WHERE player_id = ?1", gbk("青萍门"));
    sql(*ally, "UPDATE characters SET faction = ?2 WHERE player_id = ?1", gbk("青萍门"));
    sql(*owner, "UPDATE characters SET partner = ?2 WHERE player_id = ?1", gbk("角色ally"));

    const struct {
        int level;
        const char* stranger;
        const char* ally;
    } levels[] = {
        {1, "in", "in"}, {2, "-2", "-2"}, {3, "-3", "in"}, {4, "-4", "in"}, {5, "-2", "-2"},
    };
    for (const auto& l : levels) {
        const ByteSet key = raise(*owner, "屋" + std::to_string(l.level), l.level);
        for (auto* visitor : {owner.get(), stranger.get(), ally.get()}) {
            moveTo(*visitor, SITE);
            const ByteSet reply = show(*visitor, key);
            const ByteSet expected = visitor == owner.get()  ? ByteSet("in")
                                     : visitor == ally.get() ? ByteSet(l.ally)
                                                             : ByteSet(l.stranger);
            EXPECT_EQ(fieldsOf(reply).size() == 7 ? ByteSet("in") : reply, expected)
                << "level " << l.level << " player " << visitor->playerId();
            // A refused visitor stays where it was.
            EXPECT_EQ(visitor->request("09", id(*visitor)), reply.size() > 2 ? key : ByteSet(SITE));
        }
    }
    // The site takes five buildings: "17" says so, and nothing more can be poured in.
    moveTo(*owner, SITE);
    EXPECT_EQ(owner->request("17", id(*owner) + "|&|" + SITE + "|&|"), ByteSet("-2"));
    EXPECT_EQ(pour(*owner, give(*owner, 106, 1), 1), ByteSet("-3"));
}

TEST_F(Buildings, AnnexesOnlyInOnesOwnBuildingWithTheNeededItem) {
    auto owner = player("owner");
    auto other = player("other");
    const ByteSet key = raise(*owner, "阵法小院", 1);
    const auto choose = [&](BotClient& bot, const ByteSet& place, const char* kind, const char* code = "22") {
        return bot.request(code, id(bot) + "|&|" + place + "|&|" + kind + "|&|").value_or("none");
    };
    EXPECT_EQ(choose(*owner, key, "20"), ByteSet("-3")) << "no 玄晶 carried";
    give(*owner, 205, 1);
    EXPECT_EQ(choose(*owner, key, "99"), ByteSet("-1"));
    EXPECT_EQ(choose(*owner, ByteSet(SITE), "20"), ByteSet("-1")) << "not where the owner is";
    EXPECT_EQ(choose(*owner, key, "20"), ByteSet("-4"));
    moveTo(*other, std::string(key));
    give(*other, 205, 1);
    EXPECT_EQ(choose(*other, key, "20"), ByteSet("-2")) << "another's building";
    EXPECT_EQ(choose(*other, key, "20", "23"), ByteSet("-1"));
    moveTo(*other, SITE);
    EXPECT_EQ(choose(*other, ByteSet(SITE), "20"), ByteSet("-2")) << "not a building";

    // "23" opens the annex; "25" pours into it up to its cap (30).
    const ByteSet stone = give(*owner, 103, 40);
    const auto opened = fieldsOf(choose(*owner, key, "20", "23"));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], "30");
    EXPECT_EQ(pour(*owner, stone, 10, "25"), "103|&|" + gbk("青石") + "|&|10|&|" + stone + "|&|");
    EXPECT_EQ(pour(*owner, stone, 21, "25"), ByteSet("-3"));
    EXPECT_EQ(pour(*other, give(*other, 103, 2), 1, "25"), ByteSet("-1")) << "no annex chosen";
    moveTo(*owner, SITE);
    EXPECT_EQ(pour(*owner, stone, 1, "25"), ByteSet("-3")) << "outside the building";
    EXPECT_EQ(carried(*owner, 103), 30);
}

// Level 5: the owner receives the building's tokens; whoever carries one enters (its annexes
// too), a token of another building or none at all is refused, and a token destroyed opens nothing.
TEST_F(Buildings, ATokenOpensItsOwnBuildingToWhoeverCarriesIt) {
    auto owner = player("owner");
    auto guest = player("guest");
    const ByteSet key = raise(*owner, "令牌小院", 5);
    const ByteSet other = raise(*owner, "别院", 5);
    EXPECT_EQ(carried(*owner, 701), 6) << "three tokens for each building";
    const auto tokenOf = [&](const ByteSet& building) {
        auto stores = server.operatorStores();
        Statement q = stores->db->prepare("SELECT MIN(stack_id) FROM building_tokens WHERE building_id = ?1");
        q.bind(1, qp::toInt64(building));
        return q.step() == Statement::Step::Row ? q.int64(0) : 0;
    };
    const auto handTo = [&](int64_t stack, const BotClient& to) {
        auto stores = server.operatorStores();
        Statement q = stores->db->prepare("UPDATE backpack_stacks SET player_id = ?2 WHERE stack_id = ?1");
        q.bind(1, stack).bind(2, to.playerId());
        ASSERT_TRUE(q.run());
    };
    const auto visit = [&](const ByteSet& building) {
        moveTo(*guest, SITE);
        const ByteSet reply = show(*guest, building);
        return fieldsOf(reply).size() == 7 ? ByteSet("in") : reply;
    };
    EXPECT_EQ(visit(key), ByteSet("-2"));
    const int64_t token = tokenOf(other);
    handTo(token, *guest);
    EXPECT_EQ(visit(key), ByteSet("-2")) << "a token of another building";
    EXPECT_EQ(visit(other), ByteSet("in"));
    handTo(tokenOf(key), *guest);
    EXPECT_EQ(visit(key), ByteSet("in"));
    EXPECT_EQ(guest->request("63", id(*guest) + "|" + std::to_string(token)), ByteSet("1"));
    EXPECT_EQ(visit(other), ByteSet("-2")) << "the destroyed token opens nothing";
    EXPECT_EQ(carried(*owner, 701), 4);
}

// "70" makes the annex "23" chose from what was poured into it; every refusal leaves the
// materials, the needed item and the building as they were.
TEST_F(Buildings, AnAnnexIsCreatedOnlyFromItsOwnChoiceWithMaterialsAndItsItem) {
    auto owner = player("owner");
    auto other = player("other");
    const ByteSet key = raise(*owner, "药香小院", 1);
    const ByteSet herb = give(*owner, 301, 2);
    const auto open = [&](BotClient& bot, const char* kind) {
        return bot.request("23", id(bot) + "|&|" + key + "|&|" + kind + "|&|").value_or("none");
    };
    const auto make = [&](BotClient& bot, const std::string& kind, const ByteSet& name, const ByteSet& story = {},
                          const ByteSet& outside = "0") {
        return bot
            .request("70",
                     id(bot) + "|&|" + key + "|&|" + kind + "|&|" + name + "|&|" + story + "|&|" + outside + "|&||&|")
            .value_or("none");
    };
    const auto annexes = [&] {
        auto stores = server.operatorStores();
        Statement q = stores->db->prepare("SELECT COUNT(*) FROM annexes");
        return q.step() == Statement::Step::Row ? q.int64(0) : -1;
    };
    ASSERT_EQ(fieldsOf(open(*owner, "17")).size(), 3u);
    const ByteSet stone = give(*owner, 103, 10);
    ASSERT_EQ(fieldsOf(pour(*owner, stone, 4, "25")).size(), 4u);
    EXPECT_EQ(make(*owner, "17", gbk("灵田")), ByteSet("-4")) << "four materials";
    ASSERT_EQ(fieldsOf(pour(*owner, stone, 1, "25")).size(), 4u);

    const struct {
        BotClient* bot;
        std::string kind;
        ByteSet name, story, outside;
        const char* answer;
    } refused[] = {
        {owner.get(), "17", ByteSet(), {}, "0", "-1"},                   // no name
        {owner.get(), "17", gbk("灵/田"), {}, "0", "-1"},                // a separator in the name
        {owner.get(), "17", gbk("灵田"), ByteSet(2002, 'a'), "0", "-1"}, // a story over 1,000
        {owner.get(), "17", gbk("灵田"), {}, "ftp://x", "-1"},           // not a picture link
        {owner.get(), "99", gbk("灵田"), {}, "0", "-1"},                 // no such kind
        {owner.get(), "18", gbk("灵田"), {}, "0", "-2"},                 // not the kind "23" chose
        {other.get(), "17", gbk("灵田"), {}, "0", "-2"},                 // not his building
    };
    moveTo(*other, std::string(key));
    for (const auto& r : refused) {
        EXPECT_EQ(make(*r.bot, r.kind, r.name, r.story, r.outside), ByteSet(r.answer)) << r.kind << " " << r.name;
    }
    EXPECT_EQ(owner->request("70", id(*other) + "|&|" + key + "|&|17|&|" + gbk("灵田") + "|&||&|0|&||&|"),
              ByteSet("-1"))
        << "another player's id";
    {
        auto stores = server.operatorStores();
        Statement q = stores->db->prepare("UPDATE backpack_stacks SET player_id = ?2 WHERE stack_id = ?1");
        q.bind(1, qp::toInt64(herb)).bind(2, other->playerId());
        ASSERT_TRUE(q.run());
    }
    EXPECT_EQ(make(*owner, "17", gbk("灵田")), ByteSet("-5")) << "the 灵草 went elsewhere";
    sql(*other,
        "UPDATE backpack_stacks SET player_id = (SELECT owner_id FROM buildings) WHERE player_id = ?1 "
        "AND item_id = ?2",
        {}, 301);
    EXPECT_EQ(annexes(), 0);
    EXPECT_EQ(held(*owner), 5);
    EXPECT_EQ(carried(*owner, 301), 2);

    // Made: the owner stands in it, the materials and one 灵草 are used, the building lists it.
    const ByteSet annex = make(*owner, "17", gbk("灵田"), gbk("一畦灵田。"));
    ASSERT_EQ(annex, ByteSet("annex-1"));
    EXPECT_EQ(owner->request("09", id(*owner)), annex);
    EXPECT_EQ(held(*owner), 0);
    EXPECT_EQ(carried(*owner, 301), 1);
    moveTo(*owner, std::string(key));
    EXPECT_NE(owner->request("11", key + "|&|" + key).value_or("").find(gbk("【灵田】附属·药田")), ByteSet::npos);
    EXPECT_EQ(owner->request("59", annex), gbk("一畦灵田。"));
    moveTo(*owner, std::string(annex));
    // It grows 灵草 and 黄精 for its owner alone; visitors may come in but gather nothing.
    const ByteSet listed = owner->request("12", annex + "|&|" + id(*owner) + "|&|").value_or("");
    EXPECT_NE(listed.find(gbk("灵草")), ByteSet::npos) << listed;
    EXPECT_NE(listed.find(gbk("黄精")), ByteSet::npos) << listed;
    EXPECT_TRUE(qp::isDigits(owner->request("56", id(*owner) + "|301").value_or(""))) << "the owner gathers";
    EXPECT_EQ(fieldsOf(show(*other, annex)).size(), 7u);
    EXPECT_EQ(other->request("12", annex + "|&|" + id(*other) + "|&|").value_or("").find(gbk("灵草")), ByteSet::npos);
    EXPECT_EQ(other->request("56", id(*other) + "|301"), ByteSet("-1"));

    // A second annex of that name is refused; the building takes four annexes, then "23" says so.
    moveTo(*owner, std::string(key));
    give(*owner, 301, 5);
    ASSERT_EQ(fieldsOf(open(*owner, "17")).size(), 3u);
    ASSERT_EQ(fieldsOf(pour(*owner, stone, 5, "25")).size(), 4u);
    EXPECT_EQ(make(*owner, "17", gbk("灵田")), ByteSet("-3"));
    for (const char* name : {"二号田", "三号田", "四号田"}) {
        moveTo(*owner, std::string(key));
        ASSERT_EQ(fieldsOf(open(*owner, "17")).size(), 3u) << name;
        const ByteSet stones = give(*owner, 103, 5);
        ASSERT_EQ(fieldsOf(pour(*owner, stones, 5, "25")).size(), 4u) << name;
        EXPECT_EQ(make(*owner, "17", gbk(name)).rfind("annex-", 0), 0u) << name;
    }
    moveTo(*owner, std::string(key));
    EXPECT_EQ(open(*owner, "17"), ByteSet("-2"));
    EXPECT_EQ(annexes(), 4);
}

TEST_F(Buildings, MaterialsComeBackOutOfAnAnnexOnlyToItsOwner) {
    auto owner = player("owner");
    auto other = player("other");
    const ByteSet key = raise(*owner, "石壁小院", 1);
    give(*owner, 103, 1); // what a wall needs
    const ByteSet wood = give(*owner, 102, 6);
    const ByteSet opening = id(*owner) + "|&|" + key + "|&|6|&|";
    const auto withdraw = [&](BotClient& bot, const char* item, const char* quantity) {
        return bot.request("71", id(bot) + "|&|" + item + "|&|" + quantity + "|&|").value_or("none");
    };
    EXPECT_EQ(withdraw(*owner, "102", "1"), ByteSet("-1")) << "no annex chosen yet";
    ASSERT_EQ(fieldsOf(owner->request("23", opening).value_or("")).size(), 3u);
    ASSERT_EQ(fieldsOf(pour(*owner, wood, 6, "25")).size(), 4u);
    const struct {
        BotClient* bot;
        const char* item;
        const char* quantity;
        const char* answer;
    } refused[] = {
        {owner.get(), "102", "7", "-1"}, // more than held
        {owner.get(), "103", "1", "-1"}, // not held
        {owner.get(), "102", "0", "-1"}, {owner.get(), "102", "x", "-1"},
        {other.get(), "102", "1", "-1"}, // nothing of his is held
    };
    for (const auto& r : refused) {
        EXPECT_EQ(withdraw(*r.bot, r.item, r.quantity), ByteSet(r.answer)) << r.item << " x" << r.quantity;
    }
    EXPECT_EQ(held(*owner), 6);
    // The whole stack went in, so the two come back as a new stack.
    const auto back = fieldsOf(withdraw(*owner, "102", "2"));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_NE(back[0], wood);
    EXPECT_EQ(back[1], "2");
    EXPECT_EQ(back[2], "102");
    EXPECT_EQ(held(*owner), 4);
    // The refresh after a withdrawal keeps the rest held; a form that opens anew gets it back.
    ASSERT_EQ(fieldsOf(owner->request("23", opening).value_or("")).size(), 3u);
    EXPECT_EQ(held(*owner), 4);
    ASSERT_EQ(fieldsOf(owner->request("23", opening).value_or("")).size(), 3u);
    EXPECT_EQ(held(*owner), 0);
    EXPECT_EQ(carried(*owner, 102), 6);

    // Made into a wall: what is said aloud there is carved and read, also after a restart.
    ASSERT_EQ(fieldsOf(pour(*owner, back[0], 5, "25")).size(), 4u);
    const ByteSet wall = owner->request("70", opening + gbk("留言壁") + "|&||&|0|&||&|").value_or("");
    ASSERT_EQ(wall.rfind("annex-", 0), 0u) << wall;
    ASSERT_EQ(fieldsOf(show(*owner, wall)).size(), 7u);
    ASSERT_TRUE(owner->sendMessage("02", id(*owner) + "|&|" + gbk("到此一游/") + "|&|" + wall + "|&|1|&|"));
    EXPECT_NE(owner->request("59", wall).value_or("").find(gbk("角色owner：到此一游／")), ByteSet::npos);
    server.restart();
    std::string error;
    ASSERT_TRUE(owner->reconnect(server.port(), error)) << error;
    EXPECT_NE(owner->request("59", wall).value_or("").find(gbk("角色owner：到此一游／")), ByteSet::npos);
}

TEST_F(Buildings, ABotKeptOutOfAPrivateBuildingSaysWhy) {
    auto owner = player("owner");
    auto bot = player("visitor");
    const ByteSet key = raise(*owner, "闭关洞府", 2);
    std::istringstream script("go " + std::string(key) + "\n");
    std::ostringstream out, err;
    EXPECT_EQ(qp::bot::ScriptRunner(*bot).run(script, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("10 -2\nrefused: 该区域为私人区域，主人已设置禁止外人进入！\n"), std::string::npos)
        << out.str();
}

} // namespace
