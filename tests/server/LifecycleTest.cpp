// Whole runs: the example script against a fresh server, and a stop with a request in hand.
#include "TestServer.h"

#include "bot/ScriptRunner.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using qp::ByteSet;
using qp::test::TestServer;

namespace {

TEST(Lifecycle, ExampleScriptRegistersLogsInReadsTheAnnouncementAndKeepsAlive) {
    TestServer server;
    auto bot = server.connect();
    std::ifstream script(QP_BOT_EXAMPLES "/first-steps.txt");
    ASSERT_TRUE(script);
    std::ostringstream out, err;
    EXPECT_EQ(qp::bot::ScriptRunner(*bot).run(script, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> replies;
    while (std::getline(lines, line)) {
        replies.push_back(line);
    }
    ASSERT_EQ(replies.size(), 6u) << out.str();
    EXPECT_EQ(replies[0].rfind("00 V1.5|", 0), 0u) << replies[0];
    EXPECT_EQ(replies[1], "01 4");
    EXPECT_EQ(replies[2], "02 " + std::to_string(bot->playerId()));
    EXPECT_NE(replies[3].find("|&|"), std::string::npos) << replies[3];
    EXPECT_EQ(replies[4], "04 0");
    EXPECT_EQ(replies[5], "08 1|1|");
}

TEST(Lifecycle, StopAnswersTheRequestInHandBeforeClosing) {
    qp::server::ServerConfig config;
    // A failed login makes the next one wait a while: a request that is surely in hand.
    config.throttle.freeFailures = 0;
    config.throttle.firstDelay = std::chrono::milliseconds(500);
    TestServer server(config);
    auto bot = server.connect();
    ASSERT_EQ(bot->registerAccount("alice", "secret", "alice@qp.test"), 4);
    ASSERT_EQ(bot->logIn("alice", "wrong"), -2);

    qp::FieldList login(qp::separators::IMAGE_FIELD_SEPARATOR);
    login.add("alice");
    login.add("secret");
    const ByteSet plain = qp::envelope::buildPlain("DF0001", "02", login.build(),
                                                   qp::envelope::trailer(bot->ticket(), bot->counter() + 100));
    ASSERT_TRUE(bot->connection().sendBody(qp::envelope::seal(plain)));
    // Requests of one connection are taken in order: once "00" is answered, the login is in hand.
    const auto version = bot->request("00", "0");
    ASSERT_TRUE(version);
    ASSERT_EQ(version->substr(0, 4), "V1.5");
    server.server().stop();

    std::optional<qp::envelope::Message> reply;
    while (!reply && bot->connection().isOpen()) {
        reply = bot->connection().receive(std::chrono::seconds(30));
    }
    ASSERT_TRUE(reply) << "the connection closed without the login reply";
    EXPECT_EQ(reply->code, "02");
    EXPECT_GT(std::stoll(reply->data), 0);
    // Then the server closes the connection and ends.
    while (bot->connection().isOpen()) {
        bot->connection().receive(std::chrono::seconds(30));
    }
    server.stop();
    // What it reported as done is in the database.
    auto stores = server.operatorStores();
    EXPECT_TRUE(stores->accounts.findByName("alice"));
}

} // namespace
