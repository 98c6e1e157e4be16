// Techniques and great daos against a real server, on the built-in world with cultivation that
// does not grow by itself and meditations whose speed and outcome follow 悟性 alone:
//   悟性 20: 210 points a second, always a success, every meditation due at once (within the slack);
//   悟性 1: 20 a second, a success, a creation of 60 points due only after 2 s;
//   悟性 0: 10 a second, always a failure.
// Each case says what the server answers and what the player still has afterwards.
#include "TestServer.h"

#include "bot/CharacterSteps.h"
#include "bot/CultivationSteps.h"
#include "bot/ScriptRunner.h"
#include "protocol/Separators.h"
#include "server/store/Database.h"
#include "server/world/BuiltInWorld.h"
#include "text/Gbk.h"
#include "text/Split.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using qp::ByteSet;
using qp::gbk;
using qp::test::TestServer;
using namespace qp::server;

namespace {

// FAST, SLOW and FAILING are the 悟性 values of the three meditation profiles in the header. The
// others are item ids as these tests use them: 601 and 602 are 功悟, 801 and 802 are 道悟, and 1101 is
// the scroll.
constexpr int64_t FAST = 20, SLOW = 1, FAILING = 0;
constexpr int64_t SWORD = 601, FIST = 602, WATER = 801, FIRE = 802, SCROLL = 1101;
// Joins an item id to its name inside a field, and the fields of one listed entry.
const ByteSet YUAN(qp::separators::YUAN_SEPARATOR);

// Replaces the first match only. A pattern that is not found records a test failure, so a changed
// built-in world cannot run unmodified without anyone noticing.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Rewrites the built-in world. Cultivation no longer grows by itself, and meditation speed becomes
// 10 + 10 × 悟性 a second: 210 at 20, 20 at 1, 10 at 0. The success chance becomes 100 % per 悟性
// point, so only 0 fails. Creating also needs 筑基期 and 2 insights. Patterns include spacing and
// trailing comments, so they must match the file byte for byte.
ServerConfig testWorld(int learnChancePercent = 100) {
    std::string text(BUILT_IN_WORLD);
    for (const auto& [from, to] : std::initializer_list<std::pair<std::string, std::string>>{
             {"per_online_minute = 6 ", "per_online_minute = 0 "},
             {"step_base = 5 ", "step_base = 10 "},
             {"step_per_comprehension = 1\n", "step_per_comprehension = 10\n"},
             {"chance_base_percent = 60\n", "chance_base_percent = 0\n"},
             {"chance_per_comprehension = 5 ", "chance_per_comprehension = 100 "},
             {"min_realm = \"炼气期\"          # creating", "min_realm = \"筑基期\" # creating"},
             {"create_insights = 1           # 功悟", "create_insights = 2 # 功悟"},
             {"learn_chance_percent = 80 ", "learn_chance_percent = " + std::to_string(learnChancePercent) + " "},
         }) {
        text = replacedOnce(text, from, to);
    }
    // The process id in the name keeps concurrent test processes from writing the same file. The
    // fixture removes it afterwards.
    const auto path =
        std::filesystem::temp_directory_path() / ("qp-cultivation-world-" + std::to_string(::getpid()) + ".toml");
    std::ofstream(path) << text;
    ServerConfig config;
    config.worldFile = path.string();
    return config;
}

// A missing reply becomes a single readable element, so a comparison fails with a clear message
// instead of crashing.
std::vector<ByteSet> split(const std::optional<ByteSet>& reply, qp::ByteView separator = "|&|") {
    return reply ? qp::splitBytes(*reply, separator) : std::vector<ByteSet>{"(no reply)"};
}

// Each test gets its own server on the rewritten world. config is declared before server, so it is
// built first and server(config) sees the world file. Swapping the two members would break this.
class Cultivation : public ::testing::Test {
protected:
    // Only FailedCopies passes a learn chance other than 100.
    explicit Cultivation(int learnChancePercent = 100) : config(testWorld(learnChancePercent)), server(config) {}
    ~Cultivation() override { std::filesystem::remove(config.worldFile); }

    // A player with a character of 妖族 (no innate 悟性) at 筑基期 with 1000 cultivation.
    std::unique_ptr<qp::bot::BotClient> player(const std::string& name, int64_t comprehension, int64_t realm = 1) {
        // After normal creation, operator writes set the race to 妖族, which has no innate 悟性, so
        // the comprehension column alone sets the meditation profile. They also set realm 1, which
        // meets the raised 筑基期 minimum, and 1000 cultivation.
        auto bot = server.loggedIn(name);
        EXPECT_EQ(qp::bot::characterSteps::create(*bot, qp::bot::characterSteps::NewCharacter("角色" + name)), 2);
        exec(*bot, "UPDATE characters SET race = ?2 WHERE player_id = ?1", gbk("妖族"));
        set(*bot, "comprehension", comprehension);
        set(*bot, "realm", realm);
        set(*bot, "cultivation", 1000);
        return bot;
    }

    // Always binds the player id to ?1. ?2 gets the blob when one is given, else the number.
    void exec(qp::bot::BotClient& bot, const char* statement, std::optional<ByteSet> blob = std::nullopt,
              int64_t number = 0) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare(statement);
        s.bind(1, bot.playerId());
        if (blob) {
            s.bindBlob(2, *blob);
        } else {
            s.bind(2, number);
        }
        ASSERT_TRUE(s.run()) << statement;
    }
    // The column name is spliced into the statement text. Only the value is bound.
    void set(qp::bot::BotClient& bot, const std::string& column, int64_t value) {
        exec(bot, ("UPDATE characters SET " + column + " = ?2 WHERE player_id = ?1").c_str(), std::nullopt, value);
    }
    // -999 stands for "no row", a value none of the checks expect. ?2 is always bound, with 0 when
    // the query does not use it.
    int64_t number(qp::bot::BotClient& bot, const char* query, int64_t second = 0) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare(query);
        s.bind(1, bot.playerId()).bind(2, second);
        return s.step() == Statement::Step::Row ? s.int64(0) : -999;
    }
    // Each call inserts a new stack row. held sums all stacks of an item, so repeated gives add
    // up.
    void give(qp::bot::BotClient& bot, int64_t item, int64_t quantity) {
        auto stores = server.operatorStores();
        Statement s =
            stores->db->prepare("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, ?3)");
        ASSERT_TRUE(s.bind(1, bot.playerId()).bind(2, item).bind(3, quantity).run());
    }
    int64_t held(qp::bot::BotClient& bot, int64_t item) {
        return number(
            bot, "SELECT COALESCE(SUM(quantity), 0) FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2", item);
    }
    int64_t cultivation(qp::bot::BotClient& bot) {
        return number(bot, "SELECT cultivation FROM characters WHERE player_id = ?1");
    }
    // A technique put straight into a slot.
    void technique(qp::bot::BotClient& bot, int64_t slot, int64_t level, int64_t progress, int64_t creator) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare(
            "INSERT OR REPLACE INTO techniques (player_id, slot, name, icon, description, level, progress, insights, "
            "creator_id, creator_name) VALUES (?1, ?2, ?3, x'', ?4, ?5, ?6, '601', ?7, ?8)");
        s.bind(1, bot.playerId()).bind(2, slot).bindBlob(3, gbk("功法") + std::to_string(slot));
        s.bindBlob(4, gbk("说明")).bind(5, level).bind(6, progress).bind(7, creator).bindBlob(8, gbk("某人"));
        ASSERT_TRUE(s.run());
    }
    int64_t level(qp::bot::BotClient& bot, int64_t slot) {
        return number(bot, "SELECT level FROM techniques WHERE player_id = ?1 AND slot = ?2", slot);
    }

    static ByteSet id(const qp::bot::BotClient& bot) { return bot.playerIdText(); }
    // Builds the body of final "27": id, name, icon link, description, insight item id and slot,
    // each followed by "|&|".
    static ByteSet creation(const qp::bot::BotClient& bot, const std::string& name, int64_t insight, int64_t slot,
                            const std::string& link = "", const std::string& description = "一门功法。") {
        return id(bot) + "|&|" + gbk(name) + "|&|" + link + "|&|" + gbk(description) + "|&|" + std::to_string(insight) +
               "|&|" + std::to_string(slot) + "|&|";
    }

    ServerConfig config;
    TestServer server;
};

TEST_F(Cultivation, CreatingATechniqueIsGrantedOnlyForAnOfferedSuccessOnceAndBadFinalsSpendNothing) {
    auto alice = player("alice", FAST);
    give(*alice, SWORD, 5);
    give(*alice, WATER, 1);
    // With no technique yet, the list request "28" answers "-2".
    EXPECT_EQ(alice->request("28", id(*alice)), ByteSet("-2"));

    const auto offer = split(alice->request("26", id(*alice)));
    // The offer fields are: cost of 100 cultivation, 2 insights, a creation of 60 points, outcome
    // Y and 210 points a second. With FAST, 60 / 210 is due at once.
    EXPECT_EQ(offer, (std::vector<ByteSet>{"1", "601" + YUAN + gbk("剑意残篇"), "100", "2", "60", "Y", "210"}));

    const struct {
        ByteSet data;
        const char* answer;
    } refused[] = {
        {"99999" + creation(*alice, "青木诀", SWORD, 1).substr(id(*alice).size()), "-1"}, // another player's id
        {creation(*alice, "", SWORD, 1), "-5"},
        {creation(*alice, "青木诀长生不老", SWORD, 1), "-5"}, // 14 bytes
        {creation(*alice, "青木|诀", SWORD, 1), "-5"},
        {creation(*alice, "青木诀", SWORD, 0), "-5"},
        {creation(*alice, "青木诀", SWORD, 11), "-5"},
        {creation(*alice, "青木诀", SWORD, 1, "ftp://x/a.png"), "-5"},
        {creation(*alice, "青木诀", SWORD, 1, "", ""), "-5"},
        {creation(*alice, "青木诀", WATER, 1), "-6"}, // a 道悟
        {creation(*alice, "青木诀", FIST, 1), "-6"},  // not carried
        {creation(*alice, "青木诀", SWORD, 1).substr(0, 20), "-1"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(alice->request("27", r.data), ByteSet(r.answer)) << r.data;
    }
    // No refusal spends anything, whatever the answer code.
    EXPECT_EQ(held(*alice, SWORD), 5);
    EXPECT_EQ(cultivation(*alice), 1000);

    // The success, once: two insights and 100 cultivation become the technique in slot 1.
    const ByteSet good = creation(*alice, "青木诀", SWORD, 1);
    // The success consumes the offer, so a replay, or the same final aimed at another slot, gets
    // "-1". The price is 2 insights (5 down to 3) and 100 cultivation.
    EXPECT_EQ(alice->request("27", good), ByteSet("1"));
    EXPECT_EQ(alice->request("27", good), ByteSet("-1"));
    EXPECT_EQ(alice->request("27", creation(*alice, "青木诀", SWORD, 2)), ByteSet("-1"));
    EXPECT_EQ(held(*alice, SWORD), 3);
    EXPECT_EQ(cultivation(*alice), 900);
    const auto listed = split(alice->request("28", id(*alice)), YUAN);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], "1");
    EXPECT_EQ(listed[1], gbk("青木诀"));
    // With no link given, the server supplies its own gongfa.png icon.
    EXPECT_TRUE(listed[2].starts_with("http://") && listed[2].ends_with("/items/gongfa.png")) << listed[2];

    // A new offer: a taken slot is refused and the success stays for a free one.
    EXPECT_EQ(split(alice->request("26", id(*alice))).at(5), "Y");
    // Slot 1 is taken, so the final gets "-5". The offer survives and the next final, for free
    // slot 4, succeeds with its own link.
    EXPECT_EQ(alice->request("27", creation(*alice, "玄冰掌", SWORD, 1)), ByteSet("-5"));
    EXPECT_EQ(alice->request("27", creation(*alice, "玄冰掌", SWORD, 4, "http://example.org/i.png")), ByteSet("1"));
    EXPECT_EQ(held(*alice, SWORD), 1);
    // Too few insights, then too little cultivation: refused, nothing spent.
    split(alice->request("26", id(*alice)));
    // One sword left is below the 2 needed, so the answer is "-4". With 2 swords and 99
    // cultivation, below the 100 needed, the answer is "-3". Neither spends anything.
    EXPECT_EQ(alice->request("27", creation(*alice, "三才剑", SWORD, 2)), ByteSet("-4"));
    give(*alice, SWORD, 1);
    set(*alice, "cultivation", 99);
    EXPECT_EQ(alice->request("27", creation(*alice, "三才剑", SWORD, 2)), ByteSet("-3"));
    EXPECT_EQ(held(*alice, SWORD), 2);
    EXPECT_EQ(cultivation(*alice), 99);
    const ByteSet star("|*|");
    // Listed entries come in slot order, joined by "|*|". Each entry's slot, name and icon are
    // joined by YUAN.
    EXPECT_EQ(alice->request("28", id(*alice)), "1" + YUAN + gbk("青木诀") + YUAN + listed[2] + star + "4" + YUAN +
                                                    gbk("玄冰掌") + YUAN + "http://example.org/i.png");
}

// A meditation's offer is the player's, not the connection's: it stays valid for a session
// that resumes on a new connection, but it does not outlive the server (its final is refused and
// spends nothing). Either way the technique is granted and paid for once.
TEST_F(Cultivation, AnOfferSurvivesAReconnectButNotARestartAndIsGrantedOnce) {
    auto alice = player("alice", FAST);
    give(*alice, SWORD, 2);
    std::string error;
    const ByteSet final = creation(*alice, "青木诀", SWORD, 1);
    EXPECT_EQ(split(alice->request("26", id(*alice))).at(5), "Y");
    // The restart drops the offer held in server memory. The old final is refused and spends
    // nothing, while the reconnect below, without a restart, keeps the offer.
    server.restart();
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(alice->request("27", final), ByteSet("-1"));
    EXPECT_EQ(held(*alice, SWORD), 2);
    EXPECT_EQ(cultivation(*alice), 1000);

    EXPECT_EQ(split(alice->request("26", id(*alice))).at(5), "Y");
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(alice->request("27", final), ByteSet("1"));
    EXPECT_EQ(alice->request("27", final), ByteSet("-1"));
    EXPECT_EQ(held(*alice, SWORD), 0);
    EXPECT_EQ(cultivation(*alice), 900);
}

TEST_F(Cultivation, AnEarlyFinalOrAFailedOutcomeGrantsNothingAndAskingAgainDoesNotHelp) {
    auto bob = player("bob", SLOW);
    auto carol = player("carol", FAILING);
    for (auto* p : {bob.get(), carol.get()}) {
        give(*p, SWORD, 2);
    }
    // Due only after 2 s: refused now, and a new offer repeats the same meditation.
    EXPECT_EQ(split(bob->request("26", id(*bob))),
              (std::vector<ByteSet>{"1", "601" + YUAN + gbk("剑意残篇"), "100", "2", "60", "Y", "20"}));
    // At 20 a second the 60-point creation is not due yet, so an immediate final is refused.
    EXPECT_EQ(bob->request("27", creation(*bob, "青木诀", SWORD, 1)), ByteSet("-1"));
    set(*bob, "comprehension", FAST);
    // Raising 悟性 does not recompute the pending meditation: the new offer still shows 20 a second.
    EXPECT_EQ(split(bob->request("26", id(*bob))).at(6), "20");
    EXPECT_EQ(bob->request("27", creation(*bob, "青木诀", SWORD, 1)), ByteSet("-1"));

    // A failure: its final is refused, and asking again offers the same failure (cooldown).
    EXPECT_EQ(split(carol->request("26", id(*carol))).at(5), "N");
    EXPECT_EQ(carol->request("27", creation(*carol, "青木诀", SWORD, 1)), ByteSet("-1"));
    set(*carol, "comprehension", FAST);
    EXPECT_EQ(split(carol->request("26", id(*carol))).at(5), "N");
    EXPECT_EQ(carol->request("27", creation(*carol, "青木诀", SWORD, 1)), ByteSet("-1"));

    for (auto* p : {bob.get(), carol.get()}) {
        EXPECT_EQ(held(*p, SWORD), 2);
        EXPECT_EQ(cultivation(*p), 1000);
        EXPECT_EQ(p->request("28", id(*p)), ByteSet("-2"));
    }
    // Below the realm, without any 功悟, or for another player: no offer.
    auto dave = player("dave", FAST, 0);
    give(*dave, SWORD, 2);
    EXPECT_EQ(dave->request("26", id(*dave)), "-2|&|" + gbk("筑基期"));
    auto erin = player("erin", FAST);
    give(*erin, WATER, 2);
    EXPECT_EQ(erin->request("26", id(*erin)), ByteSet("-3"));
    EXPECT_EQ(erin->request("26", id(*dave)), ByteSet("-1"));
}

TEST_F(Cultivation, CultivatingBreakingThroughAndUpgradingSpendWhatTheyShould) {
    auto alice = player("alice", FAST);
    technique(*alice, 2, 1, 40, alice->playerId());
    const ByteSet slot2 = id(*alice) + "|&|2|&|";
    // "32" answers with a state, the level's capacity and the progress. The tests here show 3 for
    // cultivating, 2 for a breakthrough due and 1 for an upgrade due. "33" answers the room left:
    // 100 - 40 = 60.
    EXPECT_EQ(alice->request("32", slot2), ByteSet("3|&|100|&|40"));
    EXPECT_EQ(alice->request("33", slot2), ByteSet("60"));

    // Amounts: not positive, beyond the level, malformed, beyond the player's cultivation.
    set(*alice, "cultivation", 30);
    // Amounts that are not positive, or over the 60 of room, answer "-3". Malformed amounts answer
    // "-1". 31, over the 30 held, answers "-2". 30 fills progress to 70 and leaves no cultivation.
    const struct {
        const char* amount;
        const char* answer;
    } pours[] = {{"-5", "-3"}, {"0", "-3"}, {"61", "-3"}, {"x", "-1"}, {"", "-1"}, {"31", "-2"}, {"30", "1"}};
    for (const auto& p : pours) {
        EXPECT_EQ(alice->request("34", slot2 + p.amount + "|&|"), ByteSet(p.answer)) << p.amount;
    }
    EXPECT_EQ(cultivation(*alice), 0);
    EXPECT_EQ(alice->request("32", slot2), ByteSet("3|&|100|&|70"));
    EXPECT_EQ(alice->request("33", slot2), ByteSet("0"));

    // Level 3 full: a breakthrough is due, fusing at most three 功悟 of one kind.
    technique(*alice, 2, 3, 300, alice->playerId());
    give(*alice, SWORD, 2);
    give(*alice, WATER, 5);
    // Progress of 300 out of 300 at level 3 makes a breakthrough due, so pouring and upgrading are
    // refused. "36" counts the carried 功悟 of one kind and answers "-2" for a 道悟. Codes 38, 40, 42,
    // 55 and 13 take "|" where the others take "|&|".
    EXPECT_EQ(alice->request("32", slot2), ByteSet("2|&|300|&|300"));
    EXPECT_EQ(alice->request("34", slot2 + "1|&|"), ByteSet("-3"));
    EXPECT_EQ(alice->request("40", id(*alice) + "|2|"), ByteSet("-3"));
    EXPECT_EQ(alice->request("36", id(*alice) + "|&|601"), ByteSet("2"));
    EXPECT_EQ(alice->request("36", id(*alice) + "|&|801"), ByteSet("-2"));
    // Before any offer the final is refused.
    EXPECT_EQ(alice->request("37", slot2 + "601|&|1|&|"), ByteSet("-2"));
    // The breakthrough offer has the insight, a limit of 3, 90 points, 210 a second and a Y
    // outcome. It is tied to slot 2.
    EXPECT_EQ(split(alice->request("35", slot2)),
              (std::vector<ByteSet>{"601" + YUAN + gbk("剑意残篇"), "3", "90", "210", "Y"}));
    const struct {
        ByteSet data;
        const char* answer;
    } finals[] = {
        {id(*alice) + "|&|3|&|601|&|1|&|", "-2"}, // the offer was for slot 2
        {slot2 + "601|&|4|&|", "-3"},             // beyond the level's three
        {slot2 + "801|&|1|&|", "-4"},             // a 道悟
        {slot2 + "602|&|1|&|", "-4"},             // not carried
        {slot2 + "601|&|3|&|", "-5"},             // two carried
        {slot2 + "601|&|0|&|", "-1"},
        {slot2 + "601|&|-1|&|", "-1"},
        {slot2 + "601|&|2|&|", "1"},
        {slot2 + "601|&|2|&|", "-2"}, // replayed
    };
    for (const auto& f : finals) {
        EXPECT_EQ(alice->request("37", f.data), ByteSet(f.answer)) << f.data;
    }
    // The breakthrough raises the level to 4 and spends both swords. The water 道悟 stays untouched.
    EXPECT_EQ(level(*alice, 2), 4);
    EXPECT_EQ(held(*alice, SWORD), 0);
    EXPECT_EQ(held(*alice, WATER), 5);
    EXPECT_EQ(alice->request("35", slot2), ByteSet("-1")) << "no breakthrough due at level 4";

    // Level 4 full: an upgrade; the top level refuses it.
    technique(*alice, 2, 4, 400, alice->playerId());
    // Level 4 full means an upgrade is due. The upgrade raises the capacity to 500 and resets
    // progress to 0. Level 9 answers "-2" to an upgrade, and its level stays at 9.
    EXPECT_EQ(alice->request("32", slot2), ByteSet("1|&|400|&|400"));
    EXPECT_EQ(alice->request("40", id(*alice) + "|2|"), ByteSet("1"));
    EXPECT_EQ(alice->request("32", slot2), ByteSet("3|&|500|&|0"));
    technique(*alice, 2, 9, 900, alice->playerId());
    EXPECT_EQ(alice->request("40", id(*alice) + "|2|"), ByteSet("-2"));
    EXPECT_EQ(level(*alice, 2), 9);
}

// Bob's session tries alice's id, slots he lacks, and slots outside each code's range. The answer
// codes differ per request, and afterwards nothing of either player has changed.
TEST_F(Cultivation, SlotsOutOfRangeAndOtherPlayersSlotsAreRefused) {
    auto alice = player("alice", FAST);
    auto bob = player("bob", FAST);
    technique(*alice, 1, 3, 300, alice->playerId());
    give(*bob, SWORD, 3);
    const ByteSet a = id(*alice), b = id(*bob);
    const struct {
        const char* code;
        ByteSet data;
        const char* answer;
    } cases[] = {
        {"32", b + "|&|1|&|", "-1"}, // bob has no slot 1; alice's is not his
        {"32", a + "|&|1|&|", "-1"}, // alice's id on bob's session
        {"32", b + "|&|0|&|", "-1"},
        {"32", b + "|&|11|&|", "-1"},
        {"33", b + "|&|11|&|", "-1"},
        {"34", b + "|&|1|&|10|&|", "-1"},
        {"35", b + "|&|1|&|", "-1"},
        {"35", b + "|&|-1|&|", "-1"},
        {"37", b + "|&|1|&|601|&|1|&|", "-2"},
        {"37", b + "|&|11|&|601|&|1|&|", "-1"},
        {"38", b + "|1|", "-2"},
        {"38", b + "|0|", "-1"},
        {"40", b + "|1|", "-1"},
        {"41", b + "|&|1|&|", "-2"},
        {"41", b + "|&|12|&|", "-1"},
        {"42", b + "|11|", "-1"},
        {"31", b + "|&|1|&|1|&|", "-1"},
        {"31", b + "|&|1|&|6|&|", "-1"},
        {"31", b + "|&|1|&|0|&|", "-1"},
        {"13", b + "|1|1|", "-1"},
        {"13", b + "|11|1|", "-1"},
        {"13", a + "|1|1|", "-1"},
        {"28", a, "-1"},
        {"29", a, "-1"},
        {"30", a, "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bob->request(c.code, c.data), ByteSet(c.answer)) << c.code << " " << c.data;
    }
    EXPECT_EQ(level(*alice, 1), 3);
    EXPECT_EQ(held(*bob, SWORD), 3);
    EXPECT_EQ(cultivation(*bob), 1000);
}

TEST_F(Cultivation, EquipSlotsNameTechniqueSlots) {
    auto alice = player("alice", FAST);
    const ByteSet a = id(*alice);
    EXPECT_EQ(alice->request("29", a), ByteSet("-1"));
    for (const int64_t slot : {1, 3, 4}) {
        technique(*alice, slot, 1, 0, alice->playerId());
    }
    // "29" lists the slots of techniques not worn, joined by YUAN, and answers "-1" when there are
    // none.
    EXPECT_EQ(alice->request("29", a), "1" + YUAN + "3" + YUAN + "4");
    EXPECT_EQ(alice->request("30", a), ByteSet("-1"));
    // "31" takes a technique slot and then an equip slot, and echoes both on success. A taken
    // equip slot gets "-2". A technique already worn, or an empty slot, gets "-1".
    EXPECT_EQ(alice->request("31", a + "|&|3|&|2|&|"), ByteSet("3|&|2"));
    EXPECT_EQ(alice->request("31", a + "|&|4|&|2|&|"), ByteSet("-2")) << "equip slot 2 is taken";
    EXPECT_EQ(alice->request("31", a + "|&|3|&|5|&|"), ByteSet("-1")) << "technique 3 is already worn";
    EXPECT_EQ(alice->request("31", a + "|&|2|&|5|&|"), ByteSet("-1")) << "slot 2 is empty";
    EXPECT_EQ(alice->request("31", a + "|&|4|&|5|&|"), ByteSet("4|&|5"));
    // Each worn entry is an equip slot and then a technique slot, with entries joined by YUAN.
    EXPECT_EQ(alice->request("30", a), "2|&|3" + YUAN + "5|&|4");
    EXPECT_EQ(alice->request("29", a), ByteSet("1"));
    // Taking off names the technique slot; destroying a worn technique takes it off too.
    EXPECT_EQ(alice->request("42", a + "|3|"), ByteSet("1"));
    EXPECT_EQ(alice->request("42", a + "|3|"), ByteSet("-2"));
    EXPECT_EQ(alice->request("41", a + "|&|4|&|"), ByteSet("1"));
    EXPECT_EQ(alice->request("41", a + "|&|4|&|"), ByteSet("-2"));
    EXPECT_EQ(alice->request("30", a), ByteSet("-1"));
    EXPECT_EQ(alice->request("29", a), "1" + YUAN + "3");
}

TEST_F(Cultivation, AnEngravedScrollIsLearntThroughTheBackpackByAnotherCharacter) {
    auto alice = player("alice", FAST);
    auto bob = player("bob", FAST);
    const ByteSet a = id(*alice), b = id(*bob);
    technique(*alice, 2, 4, 10, alice->playerId());
    technique(*alice, 3, 1, 0, bob->playerId()); // learnt from bob: not hers to engrave
    set(*alice, "cultivation", 199);
    // Engraving "38" answers "-5" for too little cultivation at 199, "-3" for a technique bob
    // created, and "-2" for an empty slot. At 200 the engraving succeeds and uses all 200. A
    // technique can be engraved only once.
    EXPECT_EQ(alice->request("38", a + "|2|"), ByteSet("-5"));
    EXPECT_EQ(alice->request("38", a + "|3|"), ByteSet("-3"));
    EXPECT_EQ(alice->request("38", a + "|5|"), ByteSet("-2"));
    set(*alice, "cultivation", 200);
    EXPECT_EQ(alice->request("38", a + "|2|"), ByteSet("1"));
    EXPECT_EQ(alice->request("38", a + "|2|"), ByteSet("-4")) << "engraved once";
    EXPECT_EQ(cultivation(*alice), 0);
    EXPECT_EQ(held(*alice, SCROLL), 1);
    const ByteSet stack = std::to_string(number(*alice, "SELECT stack_id FROM backpack_stacks WHERE player_id = ?1 "
                                                        "AND item_id = 1101"));
    // "15" lists the backpack. In "13" the last field picks what the id names, as this file uses
    // it: 2 an item, 1 a technique slot, 3 a great dao.
    EXPECT_NE(alice->request("15", a).value_or("").find(gbk("功法玉简")), ByteSet::npos);
    // The scroll's own detail, as the backpack asks for it.
    EXPECT_EQ(split(alice->request("13", a + "|1101|2|"), "|&|").at(1), gbk("功法玉简"));

    // Bob cannot use alice's scroll; handed over, he learns it into his first free slot.
    const ByteSet use = b + "|&|1101|&|" + stack + "|&|11|&|";
    EXPECT_EQ(bob->request("39", use), ByteSet("-3"));
    exec(*alice, "UPDATE backpack_stacks SET player_id = ?2 WHERE player_id = ?1 AND item_id = 1101", std::nullopt,
         bob->playerId());
    technique(*bob, 1, 1, 0, bob->playerId());
    const struct {
        ByteSet data;
        const char* answer;
    } refused[] = {
        {b + "|&|601|&|" + stack + "|&|11|&|", "-2"},  // not a scroll
        {b + "|&|1101|&|" + stack + "|&|6|&|", "-2"},  // the wrong type
        {a + "|&|1101|&|" + stack + "|&|11|&|", "-2"}, // another player's id
        {b + "|&|1101|&|99999|&|11|&|", "-3"},         // no such stack
        {b + "|&|1101|&|" + stack, "-2"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(bob->request("39", r.data), ByteSet(r.answer)) << r.data;
    }
    // Slot 1 is taken, so the copy lands in slot 2. It keeps alice's name, level 4 and creator
    // name. The scroll is used up.
    EXPECT_EQ(bob->request("39", use), ByteSet("1"));
    EXPECT_EQ(bob->request("39", use), ByteSet("-3")) << "used up";
    EXPECT_EQ(held(*bob, SCROLL), 0);
    EXPECT_EQ(level(*bob, 2), 4);
    const auto detail = split(bob->request("13", b + "|2|1|"));
    ASSERT_EQ(detail.size(), 7u);
    EXPECT_EQ(detail[1], gbk("功法2"));
    EXPECT_EQ(detail[2], "11");
    EXPECT_EQ(detail[5], gbk("某人"));
    EXPECT_EQ(detail[6], gbk("第4层"));
    // The copy's creator is alice, so bob may not engrave it.
    EXPECT_EQ(bob->request("38", b + "|2|"), ByteSet("-3")) << "a learnt technique is not his to engrave";

    // A scroll without its technique is broken; with all ten slots taken nothing is learnt.
    give(*bob, SCROLL, 1);
    const ByteSet broken =
        std::to_string(number(*bob, "SELECT stack_id FROM backpack_stacks WHERE player_id = ?1 AND item_id = 1101"));
    EXPECT_EQ(bob->request("39", b + "|&|1101|&|" + broken + "|&|11|&|"), ByteSet("-4"));
    EXPECT_EQ(alice->request("38", a + "|2|"), ByteSet("-4"));
    technique(*alice, 4, 1, 0, alice->playerId());
    set(*alice, "cultivation", 500);
    EXPECT_EQ(alice->request("38", a + "|4|"), ByteSet("1"));
    exec(*alice, "UPDATE backpack_stacks SET player_id = ?2 WHERE player_id = ?1 AND item_id = 1101", std::nullopt,
         bob->playerId());
    for (int64_t slot = 1; slot <= 10; ++slot) {
        technique(*bob, slot, 1, 0, bob->playerId());
    }
    const ByteSet full = std::to_string(
        number(*bob, "SELECT MAX(stack_id) FROM backpack_stacks WHERE player_id = ?1 AND item_id = 1101"));
    // With all ten slots taken, learning gets "-5" and keeps both scrolls.
    EXPECT_EQ(bob->request("39", b + "|&|1101|&|" + full + "|&|11|&|"), ByteSet("-5"));
    EXPECT_EQ(held(*bob, SCROLL), 2);
}

TEST_F(Cultivation, GreatDaosAreCreatedImprovedAndDissipatedOnlyByTheirOwner) {
    auto alice = player("alice", FAST);
    auto bob = player("bob", FAST);
    const ByteSet a = id(*alice), b = id(*bob);
    // The list is the entries, PAREN_SEPARATOR, then the count, so an empty list is the separator
    // followed by "0".
    EXPECT_EQ(alice->request("43", a), ByteSet(qp::separators::PAREN_SEPARATOR) + "0");
    EXPECT_EQ(alice->request("44", a), ByteSet("-1")) << "no 道悟";
    give(*alice, WATER, 3);
    give(*alice, SWORD, 1);
    // The offer has the 道悟, a cost of 300 cultivation, 1 insight, a Y outcome, 90 points and 210 a
    // second.
    EXPECT_EQ(split(alice->request("44", a)),
              (std::vector<ByteSet>{"801" + YUAN + gbk("水之道悟"), "300", "1", "Y", "90", "210"}));
    const ByteSet create = a + "|&|" + gbk("上善若水") + "|&||&|" + gbk("水之大道。") + "|&|";
    // A 功悟 gets "-2" and an empty name gets "-1". The success costs one water and 300 cultivation,
    // and its replay is refused.
    EXPECT_EQ(alice->request("45", create + "601|&|"), ByteSet("-2"));
    EXPECT_EQ(alice->request("45", a + "|&||&||&|" + gbk("水之大道。") + "|&|801|&|"), ByteSet("-1"));
    EXPECT_EQ(alice->request("45", create + "801|&|"), ByteSet("1"));
    EXPECT_EQ(alice->request("45", create + "801|&|"), ByteSet("-1")) << "replayed";
    EXPECT_EQ(held(*alice, WATER), 2);
    EXPECT_EQ(cultivation(*alice), 700);

    const auto listed = split(alice->request("43", a), qp::separators::PAREN_SEPARATOR);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1], "1");
    // Each listed row has the icon link, the name, the level and the dao id that later requests
    // name.
    const auto row = split(listed[0]);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_TRUE(row[0].ends_with("/items/dadao.png")) << row[0];
    EXPECT_EQ(row[1], gbk("上善若水"));
    EXPECT_EQ(row[2], "1");
    const ByteSet dao = row[3];
    const ByteSet mine = a + "|&|" + dao + "|&|";

    // Cultivate to the full level, then break through with a 道悟.
    EXPECT_EQ(alice->request("49", mine), ByteSet("3|&|300|&|0"));
    EXPECT_EQ(alice->request("50", mine), ByteSet("300"));
    EXPECT_EQ(alice->request("51", mine + "-1|&|"), ByteSet("-3"));
    EXPECT_EQ(alice->request("51", mine + "301|&|"), ByteSet("-3"));
    EXPECT_EQ(alice->request("51", mine + "300|&|"), ByteSet("1"));
    EXPECT_EQ(cultivation(*alice), 400);
    EXPECT_EQ(alice->request("49", mine), ByteSet("2|&|300|&|300"));
    // "53" counts the carried 道悟 of one kind: 2 waters remain. A 功悟 gets "-2".
    EXPECT_EQ(alice->request("53", a + "|&|801"), ByteSet("2"));
    EXPECT_EQ(alice->request("53", a + "|&|601"), ByteSet("-2"));
    EXPECT_EQ(split(alice->request("52", mine)),
              (std::vector<ByteSet>{"801" + YUAN + gbk("水之道悟"), "1", "120", "210", "Y"}));
    // The breakthrough allows one 道悟, so 2 gets "-3", and an uncarried 802 gets "-4". One water
    // succeeds, and the replay gets "-2". Level 2 holds 600 points.
    EXPECT_EQ(alice->request("54", mine + "801|&|2|&|"), ByteSet("-3"));
    EXPECT_EQ(alice->request("54", mine + "802|&|1|&|"), ByteSet("-4"));
    EXPECT_EQ(alice->request("54", mine + "801|&|1|&|"), ByteSet("1"));
    EXPECT_EQ(alice->request("54", mine + "801|&|1|&|"), ByteSet("-2"));
    EXPECT_EQ(alice->request("49", mine), ByteSet("3|&|600|&|0"));
    EXPECT_EQ(held(*alice, WATER), 1);

    // Another player's great dao is none of his: every request about it is refused.
    const ByteSet theirs = b + "|&|" + dao + "|&|";
    for (const auto& [code, data, answer] :
         std::initializer_list<std::tuple<const char*, ByteSet, const char*>>{{"49", theirs, "-1"},
                                                                              {"50", theirs, "-1"},
                                                                              {"51", theirs + "1|&|", "-1"},
                                                                              {"52", theirs, "-1"},
                                                                              {"54", theirs + "801|&|1|&|", "-2"},
                                                                              {"55", b + "|" + dao + "|", "-2"},
                                                                              {"55", a + "|" + dao + "|", "-1"},
                                                                              {"13", b + "|" + dao + "|3|", "-1"},
                                                                              {"43", a, "-1"}}) {
        EXPECT_EQ(bob->request(code, data), ByteSet(answer)) << code << " " << data;
    }
    const auto detail = split(alice->request("13", a + "|" + dao + "|3|"));
    ASSERT_EQ(detail.size(), 7u);
    EXPECT_EQ(detail[1], gbk("上善若水"));
    EXPECT_EQ(detail[2], "12");
    EXPECT_EQ(detail[6], gbk("第2层"));

    // "55" dissipates the dao, and repeating it gets "-2". The offer then lists every carried kind
    // of 道悟, joined by "|*|".
    EXPECT_EQ(alice->request("55", a + "|" + dao + "|"), ByteSet("1"));
    EXPECT_EQ(alice->request("55", a + "|" + dao + "|"), ByteSet("-2"));
    EXPECT_EQ(alice->request("43", a), ByteSet(qp::separators::PAREN_SEPARATOR) + "0");
    give(*alice, FIRE, 1);
    EXPECT_EQ(split(alice->request("44", a)).at(0), "801" + YUAN + gbk("水之道悟") + "|*|802" + YUAN + gbk("火之道悟"));
}

TEST_F(Cultivation, TheBotCreatesATechniqueFromAnInsightAndFindsItInItsList) {
    auto alice = player("alice", FAST);
    give(*alice, FIST, 2);
    // createTechnique asks for the offer and sends the final only when the offer shows a success.
    // It returns both replies, or an empty result when no final is sent.
    const auto creation = qp::bot::cultivationSteps::createTechnique(*alice, 3, "602", gbk("铁拳"), gbk("拳法。"));
    ASSERT_TRUE(creation);
    EXPECT_EQ(split(creation->offer).at(5), "Y");
    EXPECT_EQ(creation->result, "1");
    const auto list = qp::bot::cultivationSteps::techniques(*alice);
    ASSERT_TRUE(list && list->size() == 1u);
    EXPECT_EQ(list->front().slot, "3");
    EXPECT_EQ(list->front().name, gbk("铁拳"));
    // A failing character sends no final: the offer alone comes back.
    auto carol = player("carol", FAILING);
    give(*carol, FIST, 2);
    const auto failed = qp::bot::cultivationSteps::createTechnique(*carol, 1, "602", gbk("铁拳"), gbk("拳法。"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->result.empty());
    EXPECT_EQ(held(*carol, FIST), 2);

    // The same as script lines.
    auto bob = player("bob", FAST);
    give(*bob, FIST, 2);
    // The third line has a slot that is not a number, so it is reported on err with its usage. Run
    // returns 1 here, with that one refused line.
    std::istringstream script("technique 2 602 铁拳 拳法。\ntechniques\ntechnique x 602 铁拳\n");
    std::ostringstream out, err;
    EXPECT_EQ(qp::bot::ScriptRunner(*bob).run(script, out, err), 1) << err.str();
    EXPECT_NE(out.str().find("\n27 1\n28 2|￥|铁拳|￥|http://"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("line 3: technique SLOT INSIGHT NAME [DESCRIPTION]"), std::string::npos) << err.str();
}

// A world where every copy fails.
class FailedCopies : public Cultivation {
protected:
    FailedCopies() : Cultivation(0) {}
};

TEST_F(FailedCopies, AFailedCopyUsesTheScrollUpAndLearnsNothing) {
    auto alice = player("alice", FAST);
    technique(*alice, 1, 2, 0, alice->playerId());
    EXPECT_EQ(alice->request("38", id(*alice) + "|1|"), ByteSet("1"));
    const ByteSet stack =
        std::to_string(number(*alice, "SELECT stack_id FROM backpack_stacks WHERE player_id = ?1 AND item_id = 1101"));
    // A failed copy answers "-7", uses the scroll up, and leaves alice with her single technique.
    EXPECT_EQ(alice->request("39", id(*alice) + "|&|1101|&|" + stack + "|&|11|&|"), ByteSet("-7"));
    EXPECT_EQ(held(*alice, SCROLL), 0);
    EXPECT_EQ(number(*alice, "SELECT COUNT(*) FROM techniques WHERE player_id = ?1"), 1);
}

} // namespace
