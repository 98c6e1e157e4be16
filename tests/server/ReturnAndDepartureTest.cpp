// Players whose line comes and goes, against a real server: a session that resumes after a
// restart or a reconnect is back at its stored place at once (the others see it arrive, "46"
// lists it, chat reaches it); a closed connection ends the player's trade and invitations at
// once and takes it out of the world after the grace; a bot left to itself comes back after a
// restart and stays away after an order to leave.
#include "Players.h"
#include "TestServer.h"

#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/Stores.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using qp::ByteSet;
using qp::ByteView;
using qp::gbk;
using qp::envelope::Message;
using qp::test::enter;
using qp::test::nextPush;
using qp::test::PATIENCE;
using qp::test::Player;
using qp::test::presencePush;
using qp::test::TestServer;
using namespace std::chrono_literals;

namespace {

const std::string PLACE = "town_market"; // not the start place: the stored one counts

void say(Player& p, const std::string& text) {
    p.bot->sendMessage("02", p.id + "|&|" + gbk(text) + "|&||&|1|&|");
}

// Every DF0002 push the player gets until a chat line with `text` (included), in order.
std::vector<Message> pushesUntilLine(Player& p, const std::string& text) {
    std::vector<Message> seen;
    const auto heard = [&](const Message& m) {
        if (m.cls != qp::envelope::CLASS_PUSH) {
            return false;
        }
        seen.push_back(m);
        return m.code == "02" && m.data.find(gbk(text)) != ByteSet::npos;
    };
    for (const Message& m : p.bot->takeOthers()) {
        if (heard(m)) {
            return seen;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline && p.bot->connection().isOpen()) {
        if (auto m = p.bot->connection().receive(100ms); m && heard(*m)) {
            return seen;
        }
    }
    ADD_FAILURE() << "no line " << text;
    return seen;
}

// The "01" pushes about `who` among `pushes`, as their event values.
std::vector<ByteSet> presenceEvents(const std::vector<Message>& pushes, const Player& who) {
    std::vector<ByteSet> events;
    for (const Message& m : pushes) {
        if (m.code == "01" && m.data.starts_with(who.id + "|&|")) {
            events.push_back(m.data == presencePush(who, "2") ? "arrived" : "left");
        }
    }
    return events;
}

// The ids "46" lists at the place, as `p` asks.
std::vector<ByteSet> nearby(Player& p) {
    std::vector<ByteSet> ids;
    qp::FieldList rows(qp::separators::YUAN_SEPARATOR);
    rows.parse(p.bot->request("46", p.id + "|" + PLACE + "|").value_or(""));
    for (const ByteSet& row : rows.fields()) {
        ids.push_back(row.substr(0, row.find("|&|")));
    }
    return ids;
}

std::vector<ByteSet> sorted(std::vector<ByteSet> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// `inviter` invites `invitee` to a trade; the push "03" it gets back.
ByteSet invite(Player& inviter, const Player& invitee) {
    inviter.bot->sendMessage("03", inviter.id + "|" + invitee.id + "|");
    return nextPush(inviter, "03").value_or("none");
}

enum class Way {
    Restart,   // the server stops and starts again on the same port; everyone reconnects
    Reconnect, // bob's line drops and bob reconnects
};

struct Case {
    const char* name;
    Way way;
    std::chrono::milliseconds grace;
    bool leavesWhileAway;                   // alice sees bob leave and "46" drops him
    std::vector<ByteSet> aliceSeesOnReturn; // "01" about bob up to bob's first line
};

class ReturnAndDeparture : public ::testing::TestWithParam<Case> {};

// Alice, bob and carol stand at the market; carol has invited bob, then alice and bob opened a
// trade. Bob's line goes away and comes back (after a restart, or a reconnect) and bob's first
// message after it is a chat line, with no move.
TEST_P(ReturnAndDeparture, TheWorldIsToldTheTruth) {
    const Case& c = GetParam();
    qp::server::ServerConfig config;
    config.departureGrace = c.grace;
    TestServer server(config);
    Player alice = enter(server, "alice", "甲");
    Player bob = enter(server, "bobby", "乙");
    Player carol = enter(server, "carol", "丙");
    for (Player* p : {&alice, &bob, &carol}) {
        ASSERT_NE(p->bot->request("10", ByteSet(PLACE) + "|&|" + p->id).value_or("-1"), ByteSet("-1"));
    }
    ASSERT_EQ(sorted(nearby(alice)), sorted({alice.id, bob.id, carol.id}));
    ASSERT_EQ(invite(carol, bob), "1"); // left unanswered
    ASSERT_EQ(invite(alice, bob), "1");
    bob.bot->sendMessage("05", alice.id + "|" + bob.id + "|1|");
    ASSERT_EQ(nextPush(alice, "06"), alice.id + "|" + bob.id);
    ASSERT_EQ(nextPush(bob, "06"), alice.id + "|" + bob.id);
    for (Player* p : {&alice, &bob, &carol}) {
        p->bot->takeOthers();
    }

    std::string error;
    if (c.way == Way::Restart) {
        server.restart();
        for (Player* p : {&alice, &carol}) {
            ASSERT_TRUE(p->bot->reconnect(server.port(), error)) << error;
            ASSERT_NE(p->bot->request("08", p->id).value_or("-1"), ByteSet("-1"));
        }
    } else {
        bob.bot->disconnect();
        // The trade needs both at their screens: it ends at once, nothing moved.
        EXPECT_EQ(nextPush(alice, "07"), "-1");
        if (c.leavesWhileAway) {
            EXPECT_EQ(nextPush(alice, "01"), presencePush(bob, "1"));
            EXPECT_EQ(sorted(nearby(alice)), sorted({alice.id, carol.id}));
            EXPECT_EQ(invite(alice, bob), "-2"); // not here
        } else {
            EXPECT_EQ(sorted(nearby(alice)), sorted({alice.id, bob.id, carol.id}));
        }
    }
    ASSERT_TRUE(bob.bot->reconnect(server.port(), error)) << error;

    // Bob's first message on the new line is a chat line: he is back where he stood for it.
    say(bob, "我回来了");
    EXPECT_EQ(presenceEvents(pushesUntilLine(alice, "我回来了"), bob), c.aliceSeesOnReturn);
    pushesUntilLine(carol, "我回来了");
    EXPECT_EQ(sorted(nearby(alice)), sorted({alice.id, bob.id, carol.id}));
    say(alice, "欢迎");
    pushesUntilLine(bob, "欢迎");
    // Bob's old trade and invitations are gone: carol may ask him now, and he may answer.
    EXPECT_EQ(invite(carol, bob), "1");
    bob.bot->sendMessage("05", carol.id + "|" + bob.id + "|1|");
    EXPECT_EQ(nextPush(carol, "05"), "1");
}

INSTANTIATE_TEST_SUITE_P(Lines, ReturnAndDeparture,
                         ::testing::Values(Case{"ResumeAfterRestart", Way::Restart, 3000ms, false, {"arrived"}},
                                           Case{"ResumeWithinTheGrace", Way::Reconnect, 60000ms, false, {}},
                                           Case{"ResumeAfterTheGrace", Way::Reconnect, 100ms, true, {"arrived"}}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Pending invitations end with the line: bob invited alice, bob's program ended; once bob is
// back he may invite her again (it used to be refused as asked already).
TEST(Departure, APendingInvitationEndsWithTheLine) {
    qp::server::ServerConfig config;
    config.departureGrace = 100ms;
    TestServer server(config);
    Player alice = enter(server, "alice", "甲");
    Player bob = enter(server, "bobby", "乙");
    ASSERT_EQ(invite(bob, alice), "1");
    ASSERT_TRUE(nextPush(alice, "04"));
    alice.bot->takeOthers(); // bob's arrival
    bob.bot->disconnect();
    EXPECT_EQ(nextPush(alice, "01"), presencePush(bob, "1"));
    std::string error;
    ASSERT_TRUE(bob.bot->reconnect(server.port(), error)) << error;
    EXPECT_EQ(invite(bob, alice), "1");
}

// The bot left to itself: after a restart on the same port it connects again by itself (waits
// from its back-off), resumes its session with "08" and is back in the world; after the
// server's order to leave it stays away.
TEST(Departure, TheBotComesBackAfterARestartAndNotAfterAnOrderToLeave) {
    TestServer server;
    Player alice = enter(server, "alice", "甲");
    Player bob = enter(server, "bobby", "乙");
    std::vector<std::string> notices;
    bob.bot->reconnectOnDrop(qp::Backoff(10ms, 100ms, 7),
                             [&notices](const std::string& notice) { notices.push_back(notice); });
    server.restart();
    std::string error;
    ASSERT_TRUE(alice.bot->reconnect(server.port(), error)) << error;
    ASSERT_NE(alice.bot->request("08", alice.id).value_or("-1"), ByteSet("-1"));
    alice.bot->takeOthers();

    // The first request finds the line gone: the bot reconnects and resumes before sending it.
    EXPECT_EQ(bob.bot->request("09", bob.id), ByteSet("qingping_town"));
    EXPECT_EQ(nextPush(alice, "01"), presencePush(bob, "2"));
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), "reconnected; the session goes on");

    ASSERT_TRUE(server.operatorStores()->accounts.setBanned("bobby", true));
    for (int i = 0; i < 300 && !bob.bot->gone(); ++i) {
        bob.bot->awaitPush("--", 100ms);
    }
    EXPECT_TRUE(bob.bot->gone());
    EXPECT_EQ(bob.bot->order(), -1);
    const std::size_t before = notices.size();
    EXPECT_FALSE(bob.bot->request("08", bob.id));
    EXPECT_FALSE(bob.bot->connection().isOpen());
    EXPECT_EQ(notices.size(), before); // no try to come back
}

} // namespace
