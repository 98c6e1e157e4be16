// Password checks cost real time: how many a connection may have in hand.
#include "TestServer.h"
#include "WriteLock.h"

#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"

#include <gtest/gtest.h>

using qp::ByteSet;
using qp::test::TestServer;
using qp::test::WriteLock;
using namespace qp::server;

namespace {

// With hashLimits of {2, 100, 100}, the test bears out that two password checks may be in hand for
// one connection. Of six wrong logins sent while the data directory is write-locked, two stay
// pending and the other four are answered "0" at once.
TEST(LoginLimits, ChecksBeyondTheConnectionsBudgetAreRefusedAtOnce) {
    ServerConfig config;
    config.hashLimits = {2, 100, 100};
    TestServer server(config);
    ASSERT_EQ(server.connect()->registerAccount("alice", "secret", "alice@qp.test"), 4);
    auto junk = server.connect();
    const int sent = 6;
    std::vector<ByteSet> replies;
    const auto collect = [&](std::size_t count) {
        while (replies.size() < count) {
            auto message = junk->connection().receive(std::chrono::seconds(60));
            ASSERT_TRUE(message);
            ASSERT_EQ(message->code, "02");
            replies.push_back(message->data);
        }
    };
    {
        // Nothing can be decided while the lock is held: the two checks in hand stay in hand.
        WriteLock lock(server.dataDirectory());
        // Each login carries its own counter, junk->counter() + i, and a different wrong password.
        for (int i = 1; i <= sent; ++i) {
            qp::FieldList login(qp::separators::IMAGE_FIELD_SEPARATOR);
            login.add("alice");
            login.add("wrong" + std::to_string(i));
            ASSERT_TRUE(junk->connection().sendBody(qp::envelope::seal(qp::envelope::buildPlain(
                "DF0001", "02", login.build(), qp::envelope::trailer(junk->ticket(), junk->counter() + i)))));
        }
        // Only the four refused checks can be answered while the lock is held, and collect blocks
        // until they arrive.
        collect(sent - 2);
        for (const auto& r : replies) {
            EXPECT_EQ(r, "0");
        }
    }
    // Once the lock is gone, the two held checks finish with -2. The correct password still logs
    // in afterwards, so the refusals did not block the account.
    collect(sent);
    EXPECT_EQ(replies[sent - 2], "-2");
    EXPECT_EQ(replies[sent - 1], "-2");
    EXPECT_GT(server.connect()->logIn("alice", "secret").value_or(0), 0);
}

} // namespace
