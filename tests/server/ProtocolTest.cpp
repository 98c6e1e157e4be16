// The protocol as a client speaks it, against a real server on an ephemeral port.
#include "TestServer.h"

#include "bot/CharacterSteps.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/content/ContentStore.h"
#include "server/session/Ticket.h"
#include "text/Number.h"
#include "text/Split.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using qp::ByteSet;
using qp::test::TestServer;
using namespace qp::server;

namespace {

// Reads the whole file as raw bytes, so the searches below see exactly what is stored on disk.
ByteSet fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteSet(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Protocol, FirstTicketAndVersionInformation) {
    TestServer server;
    auto bot = server.connect();
    EXPECT_TRUE(ticket::wellFormed(bot->ticket())) << bot->ticket();
    // The ticket reads as a decimal number above zero.
    EXPECT_GT(qp::toInt64(bot->ticket()), 0);
    // The first request after the ticket carries counter 1.
    const auto version = bot->request("00", "0");
    ASSERT_TRUE(version);
    // The version reply has four "|"-separated parts: the version "V1.5" first, then three more,
    // none of them empty.
    const auto pieces = qp::splitText(*version, "|");
    ASSERT_EQ(pieces.size(), 4u) << *version;
    EXPECT_EQ(pieces[0], "V1.5");
    for (const auto& link : pieces) {
        EXPECT_FALSE(link.empty());
    }
    // A second connection gets another ticket.
    EXPECT_NE(server.connect()->ticket(), bot->ticket());
}

TEST(Protocol, RegistrationValues) {
    TestServer server;
    auto bot = server.connect();
    // registerAccount codes as used here: 4 created, 2 name taken, 3 email taken, 1 a field
    // refused, 0 the data itself malformed, 5 registration closed.
    EXPECT_EQ(bot->registerAccount("alice", "secret", "alice@qp.test"), 4);
    EXPECT_EQ(bot->registerAccount("alice", "other", "other@qp.test"), 2);
    EXPECT_EQ(bot->registerAccount("bob", "secret", "alice@qp.test"), 3);
    // Unique regardless of ASCII letter case.
    EXPECT_EQ(bot->registerAccount("ALICE", "secret", "other@qp.test"), 2);
    // Emails are also compared regardless of ASCII letter case.
    EXPECT_EQ(bot->registerAccount("bob", "secret", "Alice@QP.test"), 3);
    // Each row breaks one rule for one field: a space in the name, an empty password, no "@", no
    // full stop in the domain, non-text password bytes, and a 40-character name; all are answered
    // 1.
    const struct {
        ByteSet name, password, email;
    } refused[] = {
        {"bad name", "secret", "x@qp.test"}, {"carol", "", "x@qp.test"},         {"carol", "secret", "no-at.test"},
        {"carol", "secret", "no@fullstop"},  {"carol", "\xFF\xFF", "x@qp.test"}, {ByteSet(40, 'c'), "s", "x@qp.test"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(bot->registerAccount(r.name, r.password, r.email), 1) << r.name << " " << r.email;
    }
    // Two fields instead of three: the data itself is wrong.
    qp::FieldList two(qp::separators::IMAGE_FIELD_SEPARATOR);
    two.add("dave");
    two.add("secret");
    EXPECT_EQ(bot->request("01", two.build()), ByteSet("0"));

    // The operator closes registration while the server runs.
    {
        auto stores = server.operatorStores();
        ContentStore content(stores->settings, ContentDefaults::builtIn());
        // An empty string from setRegistrationOpen means the setting was stored; the running
        // server only acts on it after applyOperatorChanges.
        ASSERT_EQ(content.setRegistrationOpen(false), "");
    }
    server.applyOperatorChanges();
    EXPECT_EQ(bot->registerAccount("erin", "secret", "erin@qp.test"), 5);
}

TEST(Protocol, LoginValues) {
    TestServer server;
    auto first = server.connect();
    ASSERT_EQ(first->registerAccount("alice", "secret", "alice@qp.test"), 4);
    ASSERT_EQ(first->registerAccount("bob", "secret", "bob@qp.test"), 4);
    // logIn codes as used here: -1 unknown name, -2 wrong password, -5 online on another live
    // connection, -4 banned, -3 logins closed, and the player id on success.
    EXPECT_EQ(first->logIn("nobody", "secret"), -1);
    EXPECT_EQ(first->logIn("alice", "wrong"), -2);
    const auto id = first->logIn("alice", "secret");
    ASSERT_TRUE(id);
    EXPECT_GT(*id, 0);

    // Online on another live connection.
    auto second = server.connect();
    EXPECT_EQ(second->logIn("alice", "secret"), -5);
    // Once that connection is gone, the login goes through (and moves the player).
    first->disconnect();
    std::optional<int64_t> moved;
    // The server may not yet have seen first's connection drop, so the login is retried up to 50
    // times until it returns alice's id.
    for (int attempt = 0; attempt < 50 && moved != id; ++attempt) {
        moved = second->logIn("alice", "secret");
    }
    EXPECT_EQ(moved, id);

    {
        auto stores = server.operatorStores();
        ASSERT_TRUE(stores->accounts.setBanned("bob", true));
    }
    EXPECT_EQ(second->logIn("bob", "secret"), -4);
    EXPECT_EQ(second->logIn("bob", "wrong"), -2); // a ban is told only to who knows the password

    {
        auto stores = server.operatorStores();
        ContentStore content(stores->settings, ContentDefaults::builtIn());
        ASSERT_EQ(content.setLoginsOpen(false), "");
    }
    server.applyOperatorChanges();
    // With logins closed, even correct credentials for an existing account give -3.
    EXPECT_EQ(second->logIn("alice", "secret"), -3);

    // A login request with no field separator is answered "0", the code for malformed data.
    EXPECT_EQ(second->request("02", "no separator at all"), ByteSet("0"));
}

TEST(Protocol, SilentConnectionDoesNotCountAsOnline) {
    ServerConfig config;
    // A 100 ms keep-alive makes the silent connection stop counting as online quickly; the login
    // then returns the same player id that first holds.
    config.keepAliveInterval = std::chrono::milliseconds(100);
    TestServer server(config);
    auto first = server.loggedIn("alice");
    auto second = server.connect();
    // `first` stays connected but says nothing; after two keep-alive intervals it is not online.
    const std::optional<int64_t> value = qp::test::logInOnceFree(*second, "alice");
    EXPECT_EQ(value, first->playerId());
}

TEST(Protocol, EnterGameValues) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    const ByteSet id = bot->playerIdText();
    // "04" codes as used here: 0 no character yet, 1 entered, -1 empty id, -2 an id that is not
    // this connection's logged-in player.
    EXPECT_EQ(bot->request("04", id), ByteSet("0")); // no character yet
    // A return of 2 from create means the character was made.
    ASSERT_EQ(qp::bot::characterSteps::create(*bot, qp::bot::characterSteps::NewCharacter("alice")), 2);
    EXPECT_EQ(bot->request("04", id), ByteSet("1"));
    EXPECT_EQ(bot->request("04", ""), ByteSet("-1"));
    EXPECT_EQ(bot->request("04", qp::decimal(bot->playerId() + 1)), ByteSet("-2"));

    auto stranger = server.connect(); // not logged in
    EXPECT_EQ(stranger->request("04", id), ByteSet("-2"));
}

TEST(Protocol, AnnouncementAndKeepAlive) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    const auto notice = bot->request("03", "1");
    ASSERT_TRUE(notice);
    qp::FieldList fields(qp::separators::FIELD_SEPARATOR);
    // FieldList counts fields from 1, as the era and year read with integer(1) and integer(2)
    // below show, so text(1) is the first of the three fields.
    ASSERT_EQ(fields.parse(*notice), 3);
    EXPECT_FALSE(fields.text(1).empty());

    // "08" answers with the game clock as era|year, both at least 1.
    const auto clock = bot->request("08", bot->playerIdText());
    ASSERT_TRUE(clock);
    qp::FieldList eraYear(qp::separators::BAR_SEPARATOR);
    ASSERT_EQ(eraYear.parse(*clock), 2) << *clock;
    EXPECT_GE(eraYear.integer(1), 1);
    EXPECT_GE(eraYear.integer(2), 1);
}

TEST(Protocol, AnotherPlayersIdIsRefused) {
    TestServer server;
    auto alice = server.loggedIn("alice");
    auto bob = server.loggedIn("bob");
    ASSERT_NE(alice->playerId(), bob->playerId());
    // Another player's id is refused by both "08" (-1) and "04" (-2), while the own id is
    // accepted.
    EXPECT_EQ(alice->request("08", bob->playerIdText()), ByteSet("-1"));
    EXPECT_EQ(alice->request("04", bob->playerIdText()), ByteSet("-2"));
    EXPECT_NE(alice->request("08", alice->playerIdText()), ByteSet("-1"));
}

TEST(Protocol, ReplayedPacketIsRefused) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    const auto first = bot->request("08", bot->playerIdText());
    ASSERT_TRUE(first);
    EXPECT_NE(*first, "-1");
    // The exact bytes of the last request, ticket counter included; sending them again reuses that
    // counter and is answered "-1".
    const ByteSet packet = bot->lastPacket();
    EXPECT_EQ(bot->resend(packet, "08"), ByteSet("-1"));
    // The same packet on a new connection (the session resumed) is refused as well.
    std::string error;
    // reconnect keeps the ticket, so the same packet is refused on the new connection too, while a
    // fresh request with the next counter is accepted.
    ASSERT_TRUE(bot->reconnect(server.port(), error)) << error;
    EXPECT_EQ(bot->resend(packet, "08"), ByteSet("-1"));
    EXPECT_NE(bot->request("08", bot->playerIdText()), ByteSet("-1"));
}

TEST(Protocol, UnknownTicketIsRefused) {
    TestServer server;
    auto bot = server.connect();
    bot->disconnect();
    std::string error;
    ASSERT_TRUE(bot->reconnect(server.port(), error));
    // A well-formed but unknown ticket: "00" is answered "-1", and "02" gets "0" because the data
    // "x" is malformed.
    bot->setTicket("123456789012345678");
    EXPECT_EQ(bot->request("00", "0"), ByteSet("-1"));
    EXPECT_EQ(bot->request("02", "x"), ByteSet("0"));
}

TEST(Protocol, SessionResumesAfterReconnectAndAfterRestart) {
    TestServer server;
    auto bot = server.loggedIn("alice");
    const ByteSet id = bot->playerIdText();
    std::string error;

    bot->disconnect();
    ASSERT_TRUE(bot->reconnect(server.port(), error)) << error;
    // No new ticket: the old one, with the next counter, speaks for the logged-in player.
    EXPECT_NE(bot->request("08", id), ByteSet("-1"));
    const ByteSet packetBeforeRestart = bot->lastPacket();

    server.restart();
    ASSERT_TRUE(bot->reconnect(server.port(), error)) << error;
    EXPECT_NE(bot->request("08", id), ByteSet("-1"));
    // "0" after the restart because alice was only logged in and never made a character.
    EXPECT_EQ(bot->request("04", id), ByteSet("0"));
    // Counters used before the restart stay used.
    EXPECT_EQ(bot->resend(packetBeforeRestart, "08"), ByteSet("-1"));
}

TEST(Protocol, DatabaseHoldsNoPlainPasswordOrTicket) {
    TestServer server;
    auto bot = server.connect();
    const ByteSet password = "Plain-Text-Secret-42";
    ASSERT_EQ(bot->registerAccount("alice", password, "alice@qp.test"), 4);
    ASSERT_GT(bot->logIn("alice", password).value_or(0), 0);
    {
        auto stores = server.operatorStores();
        const auto account = stores->accounts.findByName("alice");
        ASSERT_TRUE(account);
        // rfind from position 0 can only match at the start, so this checks that the stored hash
        // begins with the argon2id prefix.
        EXPECT_EQ(account->passwordHash.rfind("$argon2id$", 0), 0u) << account->passwordHash;
    }
    // The server is stopped first, so every file in the data directory is read only after the
    // server has finished with it.
    server.stop();
    for (const auto& entry : std::filesystem::directory_iterator(server.dataDirectory())) {
        const ByteSet bytes = fileBytes(entry.path());
        EXPECT_EQ(bytes.find(password), ByteSet::npos) << entry.path();
        EXPECT_EQ(bytes.find(bot->ticket()), ByteSet::npos) << entry.path();
    }
}

TEST(Protocol, PushReachesEveryConnectionOfThePlayerOnly) {
    TestServer server;
    auto alice = server.loggedIn("alice");
    auto bob = server.loggedIn("bob");
    // A server-side push goes out with class DF0002 and carries the code and data unchanged; the
    // 30 s wait is only an upper bound.
    server.server().push(alice->playerId(), "02", "hello");
    const auto pushed = alice->connection().receive(std::chrono::seconds(30));
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->cls, "DF0002");
    EXPECT_EQ(pushed->code, "02");
    EXPECT_EQ(pushed->data, "hello");
    // Bob got nothing: his next reply is the first message he sees.
    EXPECT_TRUE(bob->request("03", "1"));
    // Any push sent to bob would have arrived before his reply and been kept aside, so an empty
    // takeOthers means none reached him.
    EXPECT_TRUE(bob->takeOthers().empty());
}

} // namespace
