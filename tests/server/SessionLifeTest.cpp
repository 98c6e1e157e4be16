// Sessions as an attacker and a careless client meet them: what is stored, what expires, who may
// move a session, and what a banned or replaced player's connection is told.
#include "StoreCounts.h"
#include "TestServer.h"
#include "WriteLock.h"

#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/Stores.h"
#include "text/Number.h"

#include <gtest/gtest.h>

#include <thread>

using qp::ByteSet;
using qp::test::logInOnceFree;
using qp::test::storedSessions;
using qp::test::TestServer;
using qp::test::WriteLock;
using namespace qp::server;

namespace {

// Builds a raw packet with a ticket and counter the caller picks, so a test can send counters or
// tickets that the bot's own request path would never produce.
ByteSet packet(const ByteSet& code, const ByteSet& data, const ByteSet& ticket, int64_t counter) {
    return qp::envelope::seal(qp::envelope::buildPlain("DF0001", code, data, qp::envelope::trailer(ticket, counter)));
}

// The next message on the connection that is not a reply to a request.
std::optional<qp::envelope::Message> nextOrder(qp::bot::BotClient& bot) {
    // Messages set aside by earlier request waits are searched first, because waiting for a reply
    // may already have pulled the order off the socket.
    for (auto& m : bot.takeOthers()) {
        if (m.cls == "DF0003") {
            return m;
        }
    }
    // Then fresh messages are read until one of class "DF0003" arrives; a 30-second receive that
    // yields nothing, or the connection closing, ends the search with nullopt.
    while (bot.connection().isOpen()) {
        auto message = bot.connection().receive(std::chrono::seconds(30));
        if (!message) {
            return std::nullopt;
        }
        if (message->cls == "DF0003") {
            return message;
        }
    }
    return std::nullopt;
}

TEST(SessionLife, OnlyLoggedInSessionsAreStoredAndIdleOnesExpire) {
    ServerConfig config;
    // A 50 ms persist interval lets the server's periodic session work run many times within the
    // polling loop after the restart.
    config.persistInterval = std::chrono::milliseconds(50);
    TestServer server(config);
    std::vector<std::unique_ptr<qp::bot::BotClient>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(server.connect());
        // These twenty connections only open a session and make one request without logging in, so
        // none of them should reach the sessions table.
        ASSERT_TRUE(idle.back()->request("00", "0"));
    }
    auto alice = server.loggedIn("alice");
    EXPECT_EQ(storedSessions(*server.operatorStores()), 1); // alice's only

    // A stored session not seen for longer than the age is deleted; its ticket stops working.
    server.stop();
    {
        auto stores = server.operatorStores();
        // Moves every stored last_seen back by eight days (8 * 24 * 3600 = 691200 seconds), which
        // the test relies on being longer than the session age.
        ASSERT_TRUE(stores->db->execute("UPDATE sessions SET last_seen = last_seen - 8 * 24 * 3600"));
    }
    server.restart();
    std::optional<int64_t> left;
    // Polls up to 600 times at 50 ms, about 30 seconds, and stops as soon as the count reads 0;
    // left starts empty, so the first pass always runs.
    for (int attempt = 0; attempt < 600 && left != 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = storedSessions(*server.operatorStores());
    }
    EXPECT_EQ(left, 0);
    std::string error;
    // The reconnect keeps alice's old ticket, so a "-1" reply to her next request shows that the
    // expired ticket is no longer accepted.
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(alice->request("08", alice->playerIdText()), ByteSet("-1"));
}

TEST(SessionLife, LoginRacingANewSessionLogsInTheSessionTheClientNowUses) {
    TestServer server;
    ASSERT_EQ(server.connect()->registerAccount("alice", "secret", "alice@qp.test"), 4);
    auto bot = server.connect();
    qp::FieldList login(qp::separators::IMAGE_FIELD_SEPARATOR);
    login.add("alice");
    login.add("secret");
    {
        // The login waits for the database while the client opens a new session.
        WriteLock lock(server.dataDirectory());
        // The login goes out under the old ticket with the next counter; openSession then switches
        // the bot to a new ticket.
        ASSERT_TRUE(bot->connection().sendBody(packet("02", login.build(), bot->ticket(), bot->counter() + 1)));
        ASSERT_FALSE(bot->openSession().empty());
    }
    std::optional<qp::envelope::Message> reply;
    // Other messages may arrive first, so replies are skipped until one with code "02"; each
    // receive must succeed within 30 seconds.
    while (!reply || reply->code != "02") {
        reply = bot->connection().receive(std::chrono::seconds(30));
        ASSERT_TRUE(reply);
    }
    // The reply data is parsed as the player id, and only a positive id counts as a successful
    // login.
    const int64_t id = std::stoll(reply->data);
    ASSERT_GT(id, 0);
    // The new session speaks for the player.
    EXPECT_EQ(bot->request("04", qp::decimal(id)), ByteSet("0"));
}

TEST(SessionLife, RefusedPacketOnAnotherConnectionDoesNotMoveTheSession) {
    TestServer server;
    auto alice = server.loggedIn("alice");
    ASSERT_NE(alice->request("08", alice->playerIdText()), ByteSet("-1"));
    // The exact bytes of alice's last accepted packet; their counter has already been used.
    const ByteSet stale = alice->lastPacket();

    qp::bot::BotClient thief;
    std::string error;
    ASSERT_TRUE(thief.connect("127.0.0.1", server.port(), error)) << error;
    // thief never opens a session and only replays the copied bytes, so the refusal must come from
    // the counter or connection check, not from a missing ticket.
    EXPECT_EQ(thief.resend(stale, "08"), ByteSet("-1"));
    // The session stayed with alice's connection: she is still online there.
    auto other = server.connect();
    // Per TestServer.h, -5 means an earlier session of the account still counts as online, which
    // shows alice's session was not moved to the other connection.
    EXPECT_EQ(other->logIn("alice", "secret"), -5);
    EXPECT_NE(alice->request("08", alice->playerIdText()), ByteSet("-1"));
    EXPECT_TRUE(alice->takeOthers().empty());
}

TEST(SessionLife, CountersBeyondThirtyTwoBitsAreRefusedAndDoNotSpoilTheSession) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    // 2147483648 is 2^31 and 999999999999999999 is far larger; both must be refused, even though
    // they sit above the window.
    for (const int64_t counter : {int64_t{999999999999999999}, int64_t{2147483648}}) {
        EXPECT_EQ(bot->resend(packet("08", bot->playerIdText(), bot->ticket(), counter), "08"), ByteSet("-1"));
    }
    EXPECT_NE(bot->request("08", bot->playerIdText()), ByteSet("-1"));
    // 2147483647 = 2^31 - 1 is still accepted, so neither refused counter raised the window's
    // highest value; had it been raised to 999999999999999999, this counter would fall below the
    // window.
    EXPECT_NE(bot->resend(packet("08", bot->playerIdText(), bot->ticket(), 2147483647), "08"), ByteSet("-1"));
}

TEST(SessionLife, BanClosesThePlayersConnectionsWithAnOrderToLeave) {
    TestServer server;
    auto alice = server.loggedIn("alice");
    auto bob = server.loggedIn("bob");
    // The ban is written through a separate database connection, so the server has to notice it on
    // its own; TestServer checks settings every 20 ms.
    ASSERT_TRUE(server.operatorStores()->accounts.setBanned("alice", true));
    const auto order = nextOrder(*alice);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->code, "00");
    EXPECT_EQ(order->data, "-1");
    // Drains the connection until the server closes it, with each receive waiting at most 30
    // seconds.
    while (alice->connection().isOpen()) {
        alice->connection().receive(std::chrono::seconds(30));
    }
    // Her ticket no longer speaks for her; bob plays on.
    std::string error;
    ASSERT_TRUE(alice->reconnect(server.port(), error)) << error;
    EXPECT_EQ(alice->request("08", alice->playerIdText()), ByteSet("-1"));
    // bob's session is unaffected, so the ban reaches only alice's sessions.
    EXPECT_NE(bob->request("08", bob->playerIdText()), ByteSet("-1"));
}

TEST(SessionLife, SessionTakenOverByALoginElsewhereIsToldToEnd) {
    ServerConfig config;
    config.keepAliveInterval = std::chrono::milliseconds(100);
    TestServer server(config);
    auto first = server.loggedIn("alice");
    auto second = server.connect();
    // logInOnceFree retries while the answer is -5, and the login must end with alice's own id.
    const std::optional<int64_t> value = logInOnceFree(*second, "alice");
    ASSERT_EQ(value, first->playerId());
    // The displaced connection is told to end with data "-3", distinct from the "-1" that a ban
    // sends.
    const auto order = nextOrder(*first);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->code, "00");
    EXPECT_EQ(order->data, "-3");
}

} // namespace
