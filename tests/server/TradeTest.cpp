// Face-to-face trade against a real server: invitations, the offers the server checks itself,
// confirmations, the summary check and the exchange in one store work. Every sequence ends with
// both backpacks read straight from the database.
#include "TestServer.h"

#include "bot/CharacterSteps.h"
#include "protocol/Separators.h"
#include "server/store/Database.h"
#include "text/Gbk.h"
#include "text/Number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

using qp::ByteSet;
using qp::decimal;
using qp::gbk;
using qp::bot::BotClient;
using qp::test::TestServer;
using namespace qp::server;
using namespace std::chrono_literals;

namespace {

// Item ids shared by every sequence; the type noted beside each is the value that entry puts in
// its fourth field, as in entry(herbs, "灵草", 3, 3, LINGCAO).
constexpr int64_t LINGCAO = 301;  // 灵草, type 3
constexpr int64_t TIEKUANG = 201; // 铁矿, type 2
constexpr int64_t HANTIE = 203;   // 寒铁, type 2

using Holdings = std::map<int64_t, int64_t>; // item -> quantity

// The player id as protocol text; every message body below joins such ids with "|" or "|&|".
ByteSet id(const BotClient& bot) {
    return bot.playerIdText();
}

// An offer as push "08" and the summary show it.
ByteSet entry(int64_t stack, const char* name, int64_t quantity, int64_t type, int64_t item) {
    // Fields are joined by the yuan separator in this order: stack id, GBK name, quantity, type,
    // item id; push "08" then appends "|&|" and the offering player's id.
    const ByteSet yuan(qp::separators::YUAN_SEPARATOR);
    return decimal(stack) + yuan + gbk(name) + yuan + decimal(quantity) + yuan + decimal(type) + yuan + decimal(item);
}
// A summary row is an entry closed by one more yuan separator and the star separator; sendSummary
// passes the rows for the sender's side and for the peer's side.
ByteSet summaryRow(const ByteSet& entryText) {
    return entryText + ByteSet(qp::separators::YUAN_SEPARATOR) + ByteSet(qp::separators::STAR_SEPARATOR);
}

// Each test gets its own TestServer; helpers send raw protocol messages through BotClient and read
// results straight from the database. The constructor takes a config so TradeWithShortKeepAlive
// can shorten the keep-alive.
class Trade : public ::testing::Test {
public:
    explicit Trade(ServerConfig config = {}) : server(std::move(config)) {}

    // A logged-in player with a character, present at the starting place.
    std::unique_ptr<BotClient> player(const std::string& name) {
        auto bot = server.loggedIn(name);
        // Character creation is expected to answer 2, and request "09" with the player's own id
        // then places the character at the starting place, where open needs both players to be.
        EXPECT_EQ(qp::bot::characterSteps::create(*bot, qp::bot::characterSteps::NewCharacter("角色" + name)), 2);
        EXPECT_TRUE(bot->request("09", id(*bot)));
        return bot;
    }

    int64_t give(const BotClient& bot, int64_t item, int64_t quantity) {
        // Inserts the stack directly into backpack_stacks without going through the server, then
        // takes MAX(stack_id) as the new stack's id; in the first test bob's second stack is read
        // back as ore + 1.
        auto stores = server.operatorStores();
        Statement insert =
            stores->db->prepare("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, ?3)");
        EXPECT_TRUE(insert.bind(1, bot.playerId()).bind(2, item).bind(3, quantity).run());
        Statement last = stores->db->prepare("SELECT MAX(stack_id) FROM backpack_stacks");
        EXPECT_EQ(last.step(), Statement::Step::Row);
        return last.int64(0);
    }

    // Quantities are summed per item across all of the player's stacks, so a merged stack and two
    // separate stacks of one item compare equal; the swap test can check a merge without knowing
    // stack ids.
    Holdings holdings(const BotClient& bot) {
        auto stores = server.operatorStores();
        Statement s = stores->db->prepare("SELECT item_id, quantity FROM backpack_stacks WHERE player_id = ?1");
        s.bind(1, bot.playerId());
        Holdings held;
        while (s.step() == Statement::Step::Row) {
            held[s.int64(0)] += s.int64(1);
        }
        return held;
    }

    // Waits up to 20 seconds for the push; "none" is returned when nothing arrives, which is what
    // the EXPECT_NE(..., "none") checks rely on.
    static ByteSet push(BotClient& bot, const char* code) { return bot.awaitPush(code, 20s).value_or("none"); }

    // `a` invites `b`, `b` accepts: both hear push "06" with their ids.
    void open(BotClient& a, BotClient& b) {
        // Invitation "03" answers "1" to the inviter, the invitee hears "04" with the inviter's
        // character name and id, acceptance "05" with answer 1 gives the inviter "05" "1", and
        // then both hear "06".
        ASSERT_TRUE(a.sendMessage("03", id(a) + "|" + id(b) + "|"));
        ASSERT_EQ(push(a, "03"), "1");
        // nameOf(a) needs `a` to have been made through named, since it looks the name up with
        // at().
        ASSERT_EQ(push(b, "04"), gbk("角色") + gbk(nameOf(a)) + "|&|" + id(a));
        ASSERT_TRUE(b.sendMessage("05", id(a) + "|" + id(b) + "|1|"));
        ASSERT_EQ(push(a, "05"), "1");
        ASSERT_EQ(push(a, "06"), id(a) + "|" + id(b));
        ASSERT_EQ(push(b, "06"), id(a) + "|" + id(b));
    }
    // The quantity is passed as text, not as a number, so hostile sequences can send "", "x", "-1"
    // or an overlong number.
    static void offer(BotClient& bot, const BotClient& peer, int64_t stack, ByteSet quantity) {
        ASSERT_TRUE(bot.sendMessage("08", decimal(stack) + "|" + quantity + "|" + id(bot) + "|" + id(peer) + "|"));
    }
    static void confirm(BotClient& bot, const BotClient& peer) {
        ASSERT_TRUE(bot.sendMessage("10", id(bot) + "|" + id(peer) + "|"));
    }
    static void sendSummary(BotClient& bot, const BotClient& peer, const ByteSet& own, const ByteSet& other) {
        // Order: sender id, peer id, the sender's own rows, the peer's rows, each followed by
        // "|&|".
        ASSERT_TRUE(bot.sendMessage("11", id(bot) + "|&|" + id(peer) + "|&|" + own + "|&|" + other + "|&|"));
    }
    static void cancel(BotClient& bot, const BotClient& peer) {
        ASSERT_TRUE(bot.sendMessage("07", id(bot) + "|" + id(peer) + "|"));
    }

    // at() throws for a bot created with player instead of named.
    std::string nameOf(const BotClient& bot) const { return m_names.at(bot.playerId()); }
    std::unique_ptr<BotClient> named(const std::string& name) {
        auto bot = player(name);
        m_names[bot->playerId()] = name;
        return bot;
    }

    // Public so that Hostile steps and derived fixtures can reach the server.
    TestServer server;

private:
    // Maps player id to the name given to named, from which open builds the expected character
    // name "角色" + name in push "04".
    std::map<int64_t, std::string> m_names;
};

TEST_F(Trade, AFullSwapSplitsAGivenStackAndMergesIntoAHeldOne) {
    auto alice = named("alice");
    auto bob = named("bob");
    // Alice holds 5 灵草; bob holds 3 铁矿 and a separate 2 灵草 stack, into which the herbs he receives
    // must merge.
    const int64_t herbs = give(*alice, LINGCAO, 5);
    const int64_t ore = give(*bob, TIEKUANG, 3);
    give(*bob, LINGCAO, 2);
    open(*alice, *bob);

    // The form's contents: both names, then the player's own stacks only.
    EXPECT_EQ(alice->request("47", id(*alice) + "|" + id(*bob) + "|"),
              gbk("角色alice|&|角色bob|&|") + decimal(herbs) + gbk("|￥|灵草"));
    // Bob has two stacks, separated by "|*|": the ore first, then his herbs at ore + 1.
    EXPECT_EQ(bob->request("47", id(*bob) + "|" + id(*alice) + "|"),
              gbk("角色bob|&|角色alice|&|") + decimal(ore) + gbk("|￥|铁矿|*|") + decimal(ore + 1) + gbk("|￥|灵草"));
    // Naming oneself as the peer is answered "-1", and so is "48" on a stack the asker does not
    // own.
    EXPECT_EQ(alice->request("47", id(*alice) + "|" + id(*alice) + "|"), ByteSet("-1"));
    EXPECT_EQ(alice->request("48", id(*alice) + "|" + decimal(ore) + "|"), ByteSet("-1"));

    offer(*alice, *bob, herbs, "3");
    // Both players receive the same offer push, carrying the offerer's id after "|&|".
    const ByteSet aliceOffer = entry(herbs, "灵草", 3, 3, LINGCAO) + "|&|" + id(*alice);
    EXPECT_EQ(push(*alice, "08"), aliceOffer);
    EXPECT_EQ(push(*bob, "08"), aliceOffer);
    // After 3 of 5 are offered, "48" answers "stack|2": the 5 - 3 = 2 still unoffered.
    EXPECT_EQ(alice->request("48", id(*alice) + "|" + decimal(herbs) + "|"), decimal(herbs) + "|2");
    // Bob confirms right behind his offer: it is taken after the offer, which it then covers.
    offer(*bob, *alice, ore, "3");
    confirm(*bob, *alice);
    const ByteSet bobOffer = entry(ore, "铁矿", 3, 2, TIEKUANG) + "|&|" + id(*bob);
    EXPECT_EQ(push(*alice, "08"), bobOffer);
    EXPECT_EQ(push(*bob, "08"), bobOffer);
    // Alice hears bob's confirmation only after both of his offer pushes, showing that the
    // confirmation was handled after the offer.
    EXPECT_EQ(push(*alice, "10"), id(*bob));
    confirm(*alice, *bob);
    // After alice confirms, both players hear both confirmations; bob hears his own first, then
    // alice's.
    EXPECT_EQ(push(*alice, "10"), id(*alice));
    EXPECT_EQ(push(*bob, "10"), id(*bob));
    EXPECT_EQ(push(*bob, "10"), id(*alice));
    const ByteSet herbsRow = summaryRow(entry(herbs, "灵草", 3, 3, LINGCAO));
    const ByteSet oreRow = summaryRow(entry(ore, "铁矿", 3, 2, TIEKUANG));
    // Each side lists its own rows first and the other's second, so the two summaries carry the
    // same rows in opposite order.
    sendSummary(*alice, *bob, herbsRow, oreRow);
    sendSummary(*bob, *alice, oreRow, herbsRow);
    // "-2" marks the exchange as done; every hostile sequence expects "-1" instead.
    EXPECT_EQ(push(*alice, "07"), "-2");
    EXPECT_EQ(push(*bob, "07"), "-2");
    // Alice's 5 灵草 are split, 5 - 3 = 2 stay with her, and she gains 3 铁矿; bob's whole 铁矿 stack is
    // gone and his 2 灵草 plus the 3 received make 5.
    EXPECT_EQ(holdings(*alice), (Holdings{{LINGCAO, 2}, {TIEKUANG, 3}}));
    EXPECT_EQ(holdings(*bob), (Holdings{{LINGCAO, 5}}));
    // The trade is over: a new invitation is taken.
    ASSERT_TRUE(bob->sendMessage("03", id(*bob) + "|" + id(*alice) + "|"));
    EXPECT_EQ(push(*bob, "03"), "1");
}

// Stacks of one hostile sequence: alice 灵草 x5 and 寒铁 x1, bob 铁矿 x3 and 灵草 x2.
struct Stacks {
    // Stack ids returned by give inside play; they stay 0 until play sets them.
    int64_t herbs = 0, iron = 0, ore = 0, bobHerbs = 0;
};

// One row of the hostile table: a label for SCOPED_TRACE, the steps run after open, and how the
// trade is expected to end.
struct Hostile {
    const char* name;
    // Runs in an open trade; the trade must end with push "07" -1 to both, by the sequence
    // itself or by a cancel afterwards when `endsItself` is false.
    std::function<void(Trade&, BotClient&, BotClient&, BotClient&, const Stacks&)> steps;
    // True when the steps themselves end the trade (a failed summary check, a cancel, moving away,
    // no room); play then sends no cancel of its own.
    bool endsItself;
    // play gives bob single stacks of items 5000 to 5037, which with his two stacks makes 40.
    bool bobsBackpackFull = false; // 38 more stacks, of kinds the world no longer has
};

class HostileTrade : public Trade {
protected:
    // Runs one row: fresh players, stacks, holdings taken before open, the steps, an optional
    // cancel, then "07" "-1" to both and unchanged backpacks.
    void play(const Hostile& sequence, int round) {
        SCOPED_TRACE(sequence.name);
        // The round number goes into the names so that each round's players differ from earlier
        // rounds on the same server.
        const std::string n = std::to_string(round);
        auto alice = named("alice" + n);
        auto bob = named("bob" + n);
        auto carol = named("carol" + n); // an onlooker at the same place
        Stacks s;
        s.herbs = give(*alice, LINGCAO, 5);
        s.iron = give(*alice, HANTIE, 1);
        s.ore = give(*bob, TIEKUANG, 3);
        s.bobHerbs = give(*bob, LINGCAO, 2);
        // The flag is part of the loop condition, so no junk stacks are given when it is false.
        for (int64_t junk = 0; sequence.bobsBackpackFull && junk < 38; ++junk) {
            give(*bob, 5000 + junk, 1);
        }
        // Taken after every give and before open, so the check at the end covers only what the
        // trade could move.
        const Holdings aliceBefore = holdings(*alice);
        const Holdings bobBefore = holdings(*bob);
        open(*alice, *bob);
        sequence.steps(*this, *alice, *bob, *carol, s);
        if (!sequence.endsItself) {
            cancel(*alice, *bob);
        }
        EXPECT_EQ(push(*alice, "07"), "-1");
        EXPECT_EQ(push(*bob, "07"), "-1");
        EXPECT_EQ(holdings(*alice), aliceBefore);
        EXPECT_EQ(holdings(*bob), bobBefore);
    }
};

TEST_F(HostileTrade, NothingMovesUnlessBothConfirmedWhatTheServerHolds) {
    using T = Trade;
    const std::vector<Hostile> table = {
        {"a summary that lies about the other side's quantity cancels",
         [](T&, BotClient& a, BotClient& b, BotClient&, const Stacks& s) {
             T::offer(a, b, s.herbs, "2");
             T::offer(b, a, s.ore, "1");
             // Each player hears two "08" pushes, one per offer; waiting for all four ensures both
             // offers are in before anyone confirms.
             for (BotClient* bot : {&a, &b}) {
                 EXPECT_NE(T::push(*bot, "08"), "none");
                 EXPECT_NE(T::push(*bot, "08"), "none");
             }
             // Two players' messages reach the world in no set order (their connections may be
             // served by two network threads): the second confirms once the first is heard.
             T::confirm(a, b);
             EXPECT_EQ(T::push(a, "10"), id(a));
             T::confirm(b, a);
             EXPECT_EQ(T::push(a, "10"), id(b));
             const ByteSet herbs = summaryRow(entry(s.herbs, "灵草", 2, 3, LINGCAO));
             T::sendSummary(b, a, summaryRow(entry(s.ore, "铁矿", 1, 2, TIEKUANG)), herbs);
             // Bob offered 1 铁矿, but alice's summary claims 3, so the two summaries disagree and
             // the exchange is refused with "-1".
             T::sendSummary(a, b, herbs, summaryRow(entry(s.ore, "铁矿", 3, 2, TIEKUANG)));
         },
         true},
        {"offers beyond the stack, of another's stack or malformed are refused",
         [](T&, BotClient& a, BotClient& b, BotClient&, const Stacks& s) {
             // Each of these is refused: 6 is beyond the 5 held; then zero, a negative,
             // non-digits, empty text and a number too long to read.
             for (const char* bad : {"6", "0", "-1", "x", "", "99999999999999999999"}) {
                 T::offer(a, b, s.herbs, bad);
             }
             T::offer(a, b, s.ore, "1");   // bob's stack
             T::offer(a, a, s.herbs, "1"); // names itself as the peer
             // The first 3 is taken, the second would total 6 of 5, and the 2 brings the total to
             // 5; bob's two pushes, 3 then 5, show that offers on one stack add up and that no
             // refused offer was pushed.
             T::offer(a, b, s.herbs, "3");
             T::offer(a, b, s.herbs, "3"); // 3 + 3 is beyond 5
             T::offer(a, b, s.herbs, "2");
             ASSERT_TRUE(b.sendMessage("08", decimal(s.herbs) + "|1|" + id(a) + "|" + id(b) + "|")); // speaks for alice
             EXPECT_EQ(T::push(b, "08"), entry(s.herbs, "灵草", 3, 3, LINGCAO) + "|&|" + id(a));
             EXPECT_EQ(T::push(b, "08"), entry(s.herbs, "灵草", 5, 3, LINGCAO) + "|&|" + id(a));
         },
         false},
        {"a change after a confirmation clears both; the trade then cannot complete on old confirmations",
         [](T&, BotClient& a, BotClient& b, BotClient&, const Stacks& s) {
             T::offer(a, b, s.herbs, "1");
             EXPECT_NE(T::push(b, "08"), "none");
             T::confirm(a, b);
             EXPECT_EQ(T::push(b, "10"), id(a));
             // This repeated offer and the following "09" on the same stack both leave alice's
             // offer at 1, as the push below shows.
             T::offer(a, b, s.herbs, "1"); // alice has confirmed: her offer is fixed
             ASSERT_TRUE(a.sendMessage("09", decimal(s.herbs) + "|" + id(a) + "|" + id(b) + "|"));
             // Bob's accepted offer changes the trade after alice confirmed, so both players get a
             // "02" saying the confirmations are cleared.
             T::offer(b, a, s.ore, "1");
             EXPECT_EQ(T::push(a, "08"), entry(s.herbs, "灵草", 1, 3, LINGCAO) + "|&|" + id(a));
             EXPECT_EQ(T::push(a, "08"), entry(s.ore, "铁矿", 1, 2, TIEKUANG) + "|&|" + id(b));
             EXPECT_NE(T::push(a, "02").find(gbk("确认都已取消")), ByteSet::npos);
             EXPECT_NE(T::push(b, "02").find(gbk("确认都已取消")), ByteSet::npos);
             T::confirm(b, a);
             // The first "10" alice reads is her own confirmation from before the change; only
             // bob's confirmation is current when the summaries are sent, so the trade stays open
             // until play cancels it.
             EXPECT_EQ(T::push(a, "10"), id(a));
             EXPECT_EQ(T::push(a, "10"), id(b));
             const ByteSet herbs = summaryRow(entry(s.herbs, "灵草", 1, 3, LINGCAO));
             const ByteSet ore = summaryRow(entry(s.ore, "铁矿", 1, 2, TIEKUANG));
             T::sendSummary(a, b, herbs, ore);
             T::sendSummary(b, a, ore, herbs);
         },
         false},
        {"a cancel with the trade's keys from either side, mid-way",
         [](T&, BotClient& a, BotClient& b, BotClient&, const Stacks& s) {
             T::offer(a, b, s.herbs, "5");
             T::confirm(a, b);
             EXPECT_EQ(T::push(b, "10"), id(a));
             // A cancel naming bob twice does not match the trade and is ignored; the proper
             // cancel that follows ends it.
             ASSERT_TRUE(b.sendMessage("07", id(b) + "|" + id(b) + "|")); // not the trade's keys
             T::cancel(b, a);
         },
         true},
        {"moving away ends the trade",
         [](T&, BotClient& a, BotClient& b, BotClient&, const Stacks& s) {
             T::offer(a, b, s.herbs, "1");
             EXPECT_NE(T::push(b, "08"), "none");
             // Request "10" moves bob to town_market; any answer other than "-1" means he moved,
             // and leaving ends the trade.
             EXPECT_NE(b.request("10", ByteSet("town_market|&|") + id(b)).value_or("-1"), "-1");
         },
         true},
        {"an onlooker's messages naming the trade's players change nothing",
         [](T&, BotClient& a, BotClient& b, BotClient& c, const Stacks& s) {
             T::offer(a, b, s.herbs, "1");
             // None of carol's messages names her own trade, so each is ignored; the two pushes
             // alice reads next are her own offer and bob's, with nothing from carol between them.
             ASSERT_TRUE(c.sendMessage("07", id(a) + "|" + id(b) + "|"));
             ASSERT_TRUE(c.sendMessage("08", decimal(s.herbs) + "|1|" + id(c) + "|" + id(a) + "|"));
             ASSERT_TRUE(c.sendMessage("09", decimal(s.herbs) + "|" + id(c) + "|" + id(a) + "|"));
             ASSERT_TRUE(c.sendMessage("10", id(c) + "|" + id(a) + "|"));
             ASSERT_TRUE(c.sendMessage("11", id(c) + "|&|" + id(a) + "|&||&||&|"));
             EXPECT_EQ(c.request("47", id(c) + "|" + id(a) + "|"), ByteSet("-1"));
             EXPECT_EQ(c.request("48", id(c) + "|" + decimal(s.herbs) + "|"), ByteSet("-1"));
             T::offer(b, a, s.ore, "2");
             EXPECT_EQ(T::push(a, "08"), entry(s.herbs, "灵草", 1, 3, LINGCAO) + "|&|" + id(a));
             EXPECT_EQ(T::push(a, "08"), entry(s.ore, "铁矿", 2, 2, TIEKUANG) + "|&|" + id(b));
         },
         false},
        {"no room in a backpack: the exchange does not happen",
         [](T&, BotClient& a, BotClient& b, BotClient&, const Stacks& s) {
             T::offer(a, b, s.iron, "1");
             // Alice gives her whole 寒铁 stack, freeing one of her slots, but bob keeps 1 of his 2
             // 灵草, so he stays at 40 stacks and would need a new one for the 寒铁.
             T::offer(b, a, s.bobHerbs, "1");  // bob keeps a part: no stack of his is freed
             for (BotClient* bot : {&a, &b}) { // both offers are in before anyone confirms
                 EXPECT_NE(T::push(*bot, "08"), "none");
                 EXPECT_NE(T::push(*bot, "08"), "none");
             }
             // Two players' messages reach the world in no set order (their connections may be
             // served by two network threads): the second confirms once the first is heard.
             T::confirm(a, b);
             EXPECT_EQ(T::push(a, "10"), id(a));
             T::confirm(b, a);
             EXPECT_EQ(T::push(a, "10"), id(b));
             const ByteSet iron = summaryRow(entry(s.iron, "寒铁", 1, 2, HANTIE));
             const ByteSet herbs = summaryRow(entry(s.bobHerbs, "灵草", 1, 3, LINGCAO));
             T::sendSummary(a, b, iron, herbs);
             T::sendSummary(b, a, herbs, iron);
         },
         true, true},
    };
    int round = 0;
    // Rounds count from 1, and every sequence plays in order on the one server of this test.
    for (const Hostile& sequence : table) {
        play(sequence, ++round);
    }
}

TEST_F(Trade, InvitationsOnlyBetweenFreePlayersAtOnePlaceAndAnswersOnlyToRealOnes) {
    auto alice = named("alice");
    auto bob = named("bob");
    auto carol = named("carol");
    auto dave = named("dave");
    // Moving dave to town_market puts him elsewhere, for the "-2" case.
    ASSERT_NE(dave->request("10", ByteSet("town_market|&|") + id(*dave)).value_or("-1"), "-1");
    const struct {
        ByteSet data;
        const char* answer;
    } cases[] = {
        {id(*alice) + "|" + id(*alice) + "|", "-1"}, // oneself
        {id(*alice) + "|x|", "-1"},
        {id(*alice) + "|" + id(*dave) + "|", "-2"}, // elsewhere
        {id(*alice) + "|999999|", "-2"},            // nobody online
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(alice->sendMessage("03", c.data));
        EXPECT_EQ(push(*alice, "03"), c.answer) << c.data;
    }
    // Answers to invitations nobody made, and a refusal.
    ASSERT_TRUE(bob->sendMessage("05", id(*alice) + "|" + id(*bob) + "|1|"));
    ASSERT_TRUE(bob->sendMessage("05", id(*carol) + "|" + id(*bob) + "|1|"));
    ASSERT_TRUE(alice->sendMessage("03", id(*alice) + "|" + id(*carol) + "|"));
    EXPECT_EQ(push(*alice, "03"), "1");
    ASSERT_TRUE(alice->sendMessage("03", id(*alice) + "|" + id(*carol) + "|"));
    // A second invitation to someone already invited is answered "-3".
    EXPECT_EQ(push(*alice, "03"), "-3"); // carol is asked once
    ASSERT_TRUE(carol->sendMessage("05", id(*alice) + "|" + id(*carol) + "|2|"));
    // Answer 2 refuses the invitation, and the inviter hears "05" "-1".
    EXPECT_EQ(push(*alice, "05"), "-1");
    ASSERT_TRUE(carol->sendMessage("05", id(*alice) + "|" + id(*carol) + "|1|")); // answered already

    open(*alice, *bob); // its "06" is the first either of them hears
    // Once alice is trading, both an invitation to her (from carol) and one by her are answered
    // "-3".
    for (BotClient* busy : {carol.get(), alice.get()}) {
        const BotClient& other = busy == alice.get() ? *carol : *alice;
        ASSERT_TRUE(busy->sendMessage("03", id(*busy) + "|" + id(other) + "|"));
        EXPECT_EQ(push(*busy, "03"), "-3");
    }
    // A 0 ms wait only looks at what has already arrived: carol never got a "06".
    EXPECT_EQ(carol->awaitPush("06", 0ms), std::nullopt);
}

class TradeWithShortKeepAlive : public Trade {
protected:
    static ServerConfig shortKeepAlive() {
        ServerConfig config;
        // A one-second keep-alive lets the server notice bob's dropped connection within the
        // test's 60-second wait.
        config.keepAliveInterval = 1000ms;
        return config;
    }
    TradeWithShortKeepAlive() : Trade(shortKeepAlive()) {}
};

TEST_F(TradeWithShortKeepAlive, ALostConnectionEndsTheTradeAndNothingMoves) {
    auto alice = named("alice");
    auto bob = named("bob");
    const int64_t herbs = give(*alice, LINGCAO, 5);
    const int64_t ore = give(*bob, TIEKUANG, 3);
    const Holdings aliceBefore = holdings(*alice);
    const Holdings bobBefore = holdings(*bob);
    for (BotClient* bot : {alice.get(), bob.get()}) {
        ASSERT_TRUE(bot->request("09", id(*bot))); // back at the place after the slow registrations
    }
    open(*alice, *bob);
    offer(*alice, *bob, herbs, "5");
    offer(*bob, *alice, ore, "3");
    confirm(*alice, *bob);
    // Bob reading alice's offer push shows his connection got it before he disconnects.
    EXPECT_NE(push(*bob, "08"), "none");
    bob->disconnect();
    // Alice keeps her session alive until the server notices bob has gone.
    std::optional<ByteSet> ended;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // ended stays empty until a "07" push arrives; each pass waits 100 ms and sends a request
    // whose answer is ignored.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = alice->awaitPush("07", 100ms);
        alice->request("08", id(*alice));
    }
    // "-1" is the same ending as in the hostile sequences: nothing is exchanged.
    EXPECT_EQ(ended, ByteSet("-1"));
    EXPECT_EQ(holdings(*alice), aliceBefore);
    EXPECT_EQ(holdings(*bob), bobBefore);
}

} // namespace
