// Backpacks, item details and gathering against a real server, on the built-in world with two
// resources added at a test place: one unit that gathers in a single tick and a large one whose
// gathering lasts an hour. Gathering there is as fast as the rules allow, so an on-time result
// needs no waiting.
#include "TestServer.h"

#include "bot/CharacterSteps.h"
#include "bot/ItemSteps.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/Database.h"
#include "server/world/BuiltInWorld.h"
#include "text/Gbk.h"
#include "text/Split.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using qp::ByteSet;
using qp::gbk;
using qp::test::TestServer;
using namespace qp::server;

namespace {

const std::string MEADOW = "test_meadow";

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The built-in world with the fastest gathering, a test place beside the town and two resources
// there: 灵草 (301) resource 900, one unit in one tick; 铁矿 (201) resource 901, 3600 ticks.
ServerConfig testWorld() {
    std::string text(BUILT_IN_WORLD);
    text = replacedOnce(text, "saving_per_agility = 20 ", "saving_per_agility = 1000 ");
    text = replacedOnce(text, "saving_cap = 600 ", "saving_cap = 900 ");
    text += R"(
[[places]]
key = "test_meadow"
name = "试炼草地"
picture = "/places/green_brook.png"
summary = "试炼用的草地。"
description = "试炼用的草地。"
actions = ["资源", "离开", "信息"]
leave = "qingping_town"

[[resources]]
id = 900
place = "test_meadow"
item = 301
quantity = 1
ticks = 1
yield = 1
regrowth_per_hour = 0

[[resources]]
id = 901
place = "test_meadow"
item = 201
quantity = 50
ticks = 3600
yield = 2
regrowth_per_hour = 0
)";
    const auto path =
        std::filesystem::temp_directory_path() / ("qp-items-world-" + std::to_string(::getpid()) + ".toml");
    std::ofstream(path) << text;
    ServerConfig config;
    config.worldFile = path.string();
    return config;
}

class Items : public ::testing::Test {
protected:
    Items() : config(testWorld()), server(config) {}
    ~Items() override { std::filesystem::remove(config.worldFile); }

    // A logged-in player with a character, standing at `place`.
    std::unique_ptr<qp::bot::BotClient> player(const std::string& name, const std::string& place = MEADOW) {
        auto bot = server.loggedIn(name);
        EXPECT_EQ(qp::bot::characterSteps::create(*bot, qp::bot::characterSteps::NewCharacter("角色" + name)), 2);
        moveTo(*bot, place);
        return bot;
    }

    void moveTo(qp::bot::BotClient& bot, const std::string& place) {
        sql(bot, "UPDATE characters SET place = ?2 WHERE player_id = ?1", place);
    }

    void sql(qp::bot::BotClient& bot, const char* statement, const std::string& text = "", int64_t number = 0) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare(statement);
        s.bind(1, bot.playerId());
        if (!text.empty()) {
            s.bindBlob(2, text);
        } else {
            s.bind(2, number);
        }
        ASSERT_TRUE(s.run());
    }

    static ByteSet id(const qp::bot::BotClient& bot) { return bot.playerIdText(); }
    static ByteSet gatherJob(const qp::bot::BotClient& bot, const char* item, const char* resource) {
        return id(bot) + "|&|" + item + "|&|1|&|" + resource + "|&|1|&|0|&|";
    }
    static ByteSet backpack(qp::bot::BotClient& bot) { return bot.request("15", id(bot)).value_or("none"); }

    ServerConfig config;
    TestServer server;
};

TEST_F(Items, GatheringOnTimeAddsToTheBackpackOnceAndEarlyOrUnstartedResultsChangeNothing) {
    auto alice = player("alice");
    const ByteSet outer(qp::separators::OUTER_SEPARATOR), inner(qp::separators::INNER_SEPARATOR);
    const ByteSet listed = alice->request("12", MEADOW + "|&|" + id(*alice) + "|&|").value_or("");
    EXPECT_EQ(listed, "301" + inner + gbk("灵草") + inner + "1" + inner + "1" + inner + "1" + inner + "3" + inner +
                          "900" + inner + "1" + inner + "0" + outer + "201" + inner + gbk("铁矿") + inner + "50" +
                          inner + "3600" + inner + "2" + inner + "2" + inner + "901" + inner + "1" + inner + "0");
    // Another place's list, or another player's id: nothing.
    EXPECT_EQ(alice->request("12", "qingping_town|&|" + id(*alice) + "|&|"), ByteSet("-1"));
    EXPECT_EQ(alice->request("12", MEADOW + "|&|99999|&|"), ByteSet("-1"));

    // A result without a start, and an early one, are refused.
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "301", "900")), ByteSet("-2"));
    EXPECT_EQ(alice->request("56", id(*alice) + "|201"), ByteSet("900"));
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "201", "901")), ByteSet("-2"));
    EXPECT_EQ(backpack(*alice), ByteSet(qp::separators::PAREN_SEPARATOR) + "40");

    // On time (one tick of 100 ms, within the slack): the unit moves into a new stack, once.
    EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
    const ByteSet done = alice->request("16", gatherJob(*alice, "301", "900")).value_or("");
    const auto parts = qp::splitBytes(done, qp::separators::YUAN_SEPARATOR);
    ASSERT_EQ(parts.size(), 2u) << done;
    EXPECT_EQ(parts[1], "900|&|0");
    const ByteSet stackId = qp::splitBytes(parts[0], "|&|").at(0);
    EXPECT_EQ(parts[0], stackId + "|&|1");
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "301", "900")), ByteSet("-2"));
    const ByteSet yuan(qp::separators::YUAN_SEPARATOR);
    EXPECT_EQ(backpack(*alice), stackId + yuan + gbk("灵草") + yuan + "1" + yuan + "3" + yuan + "301" +
                                    ByteSet(qp::separators::PAREN_SEPARATOR) + "40");

    // Fields that do not match the gathering that was started are refused.
    for (const ByteSet& wrong :
         {id(*alice) + "|&|301|&|2|&|900|&|1|&|0|&|", id(*alice) + "|&|201|&|1|&|900|&|1|&|0|&|",
          id(*alice) + "|&|301|&|1|&|900|&|2|&|0|&|", ByteSet("99999|&|301|&|1|&|900|&|1|&|0|&|")}) {
        EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
        EXPECT_EQ(alice->request("16", wrong), ByteSet("-2")) << wrong;
    }
}

// A gathering is the player's, not the connection's: it stays valid for a session that resumes
// on a new connection, but it does not outlive the server (its result is refused and takes
// nothing). Either way the unit is gathered once.
TEST_F(Items, AGatheringSurvivesAReconnectButNotARestartAndYieldsOnce) {
    auto alice = player("alice");
    std::string error;
    EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
    server.restart();
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "301", "900")), ByteSet("-2"));
    EXPECT_EQ(backpack(*alice), ByteSet(qp::separators::PAREN_SEPARATOR) + "40");

    EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_NE(alice->request("16", gatherJob(*alice, "301", "900")).value_or("-2").front(), '-');
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "301", "900")), ByteSet("-2"));
    const auto stacks = qp::bot::itemSteps::backpack(*alice);
    ASSERT_TRUE(stacks);
    ASSERT_EQ(stacks->stacks.size(), 1u);
    EXPECT_EQ(stacks->stacks[0].quantity, ByteSet("1"));
}

TEST_F(Items, GatheringElsewhereOrIntoAFullBackpackTakesNothing) {
    auto alice = player("alice");
    // A resource of another place cannot be started.
    EXPECT_EQ(alice->request("56", id(*alice) + "|302"), ByteSet("-1"));
    EXPECT_EQ(alice->request("56", id(*alice) + "|x"), ByteSet("-1"));

    // Walking away before the result: refused, the unit stays.
    EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
    moveTo(*alice, "qingping_town");
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "301", "900")), ByteSet("-2"));
    moveTo(*alice, MEADOW);

    // A backpack of 40 stacks of other things: -1, the unit stays.
    for (int i = 0; i < 40; ++i) {
        sql(*alice, "INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, 1)", "", 101 + i % 6);
    }
    EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
    EXPECT_EQ(alice->request("16", gatherJob(*alice, "301", "900")), ByteSet("-1"));
    const ByteSet list = alice->request("12", MEADOW + "|&|" + id(*alice) + "|&|").value_or("");
    const ByteSet inner(qp::separators::INNER_SEPARATOR);
    EXPECT_EQ(list.rfind("301" + inner + gbk("灵草") + inner + "1" + inner, 0), 0u) << "the unit is still there";
    // A kind already carried still merges into its stack.
    EXPECT_EQ(alice->request("56", id(*alice) + "|201"), ByteSet("900"));
}

TEST_F(Items, TwoGatherersRacingForTheLastUnitGetItOnce) {
    auto alice = player("alice");
    auto bob = player("bob");
    EXPECT_EQ(alice->request("56", id(*alice) + "|301"), ByteSet("900"));
    EXPECT_EQ(bob->request("56", id(*bob) + "|301"), ByteSet("900"));
    std::optional<ByteSet> a, b;
    std::thread first([&] { a = alice->request("16", gatherJob(*alice, "301", "900")); });
    std::thread second([&] { b = bob->request("16", gatherJob(*bob, "301", "900")); });
    first.join();
    second.join();
    ASSERT_TRUE(a && b);
    const bool aliceWon = *a != "-3";
    EXPECT_EQ(aliceWon ? *b : *a, ByteSet("-3")) << *a << " / " << *b;
    EXPECT_NE((aliceWon ? *a : *b).find("900|&|0"), ByteSet::npos);
    auto& winner = aliceWon ? *alice : *bob;
    auto& loser = aliceWon ? *bob : *alice;
    EXPECT_NE(backpack(winner).find(gbk("灵草")), ByteSet::npos);
    EXPECT_EQ(backpack(loser).find(gbk("灵草")), ByteSet::npos);
}

TEST_F(Items, OnlyTheOwnerDestroysAStack) {
    auto alice = player("alice");
    auto bob = player("bob");
    sql(*alice, "INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, 5)", "", 203);
    const ByteSet before = backpack(*alice);
    const ByteSet stackId = qp::splitBytes(before, qp::separators::YUAN_SEPARATOR).at(0);

    EXPECT_EQ(bob->request("63", id(*bob) + "|" + stackId + "|"), ByteSet("-2"));
    EXPECT_EQ(bob->request("63", id(*alice) + "|" + stackId + "|"), ByteSet("-1"));
    for (const ByteSet& malformed :
         {id(*alice) + "|x|", id(*alice) + "|0|", id(*alice) + "|-" + stackId + "|", id(*alice) + "|", ByteSet("")}) {
        EXPECT_EQ(alice->request("63", malformed), ByteSet("-1")) << malformed;
    }
    EXPECT_EQ(backpack(*alice), before);
    EXPECT_EQ(alice->request("63", id(*alice) + "|" + stackId + "|"), ByteSet("1"));
    EXPECT_EQ(alice->request("63", id(*alice) + "|" + stackId + "|"), ByteSet("-2"));
    EXPECT_EQ(backpack(*alice), ByteSet(qp::separators::PAREN_SEPARATOR) + "40");
    EXPECT_EQ(alice->request("39", id(*alice) + "|&|203|&|" + stackId + "|&|2|&|"), ByteSet("-2"));
}

TEST_F(Items, DetailsOnlyForWhatThePlayerCarriesOrFindsAtItsPlace) {
    auto alice = player("alice");
    sql(*alice, "INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, 1)", "", 203);
    qp::FieldList fields(qp::separators::FIELD_SEPARATOR);

    // A resource at the place: five fields, the attributes with their signs.
    ASSERT_EQ(fields.parse(alice->request("13", "3|301").value_or("")), 5);
    EXPECT_NE(fields.bytes(1).find("/items/lingcao.png"), ByteSet::npos);
    EXPECT_EQ(fields.bytes(2), gbk("灵草"));
    EXPECT_EQ(fields.bytes(3), "3");
    EXPECT_NE(fields.bytes(4).find(gbk("/换行符/")), ByteSet::npos);
    EXPECT_EQ(fields.bytes(5), "1" + ByteSet(qp::separators::PAREN_SEPARATOR) + gbk("药力") +
                                   ByteSet(qp::separators::PAREN_SEPARATOR) + "3" + "|*|" + "4" +
                                   ByteSet(qp::separators::PAREN_SEPARATOR) + gbk("灵气") +
                                   ByteSet(qp::separators::PAREN_SEPARATOR) + "1");
    // A carried kind with a grade: seven fields, no creator.
    ASSERT_EQ(fields.parse(alice->request("13", "2|203").value_or("")), 7);
    EXPECT_EQ(fields.bytes(6), gbk("无"));
    EXPECT_EQ(fields.bytes(7), gbk("中品"));
    EXPECT_NE(fields.bytes(5).find("-5"), ByteSet::npos);

    // Neither carried nor here, another type, unknown kinds, techniques: refused.
    for (const char* refused : {"3|303", "2|301", "3|99999", "x|301", "11|301", "0|301"}) {
        EXPECT_EQ(alice->request("13", refused), ByteSet("-1")) << refused;
    }
    EXPECT_EQ(alice->request("13", id(*alice) + "|301|11|"), ByteSet("-1"));
    moveTo(*alice, "qingping_town");
    EXPECT_EQ(alice->request("13", "3|301"), ByteSet("-1"));

    EXPECT_EQ(alice->request("14", "2"), gbk("药材或皮质中残留的毒素，未经炮制直接使用会损伤经脉。"));
}

TEST_F(Items, TheBotGathersAndFindsTheStackInItsBackpackWithNewStackIdsAfterADestroy) {
    auto alice = player("alice");
    sql(*alice, "INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, 1)", "", 203);
    const auto old = qp::bot::itemSteps::backpack(*alice);
    ASSERT_TRUE(old && old->stacks.size() == 1);
    EXPECT_EQ(alice->request("63", id(*alice) + "|" + old->stacks[0].id + "|"), ByteSet("1"));

    const auto gathering = qp::bot::itemSteps::gather(*alice, MEADOW, "301");
    ASSERT_TRUE(gathering);
    EXPECT_EQ(gathering->savingMs, 900);
    const auto pack = qp::bot::itemSteps::backpack(*alice);
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->stacks.size(), 1u);
    EXPECT_EQ(pack->stacks[0].name, gbk("灵草"));
    EXPECT_EQ(pack->stacks[0].quantity, "1");
    EXPECT_EQ(pack->capacity, "40");
    EXPECT_NE(pack->stacks[0].id, old->stacks[0].id) << "a destroyed stack's id is never given again";
}

} // namespace
