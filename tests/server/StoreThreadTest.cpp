// The database on its own thread: the network side never waits for it, and a reply that reports
// a change leaves only after the change is committed.
#include "TestServer.h"
#include "WriteLock.h"

#include "net/Asio.h"
#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"

#include <gtest/gtest.h>

#include <stdexcept>

using qp::ByteSet;
using qp::test::TestServer;
using qp::test::WriteLock;
using namespace qp::server;

namespace {

TEST(StoreThread, KeepAliveAndNewSessionsAreAnsweredWhileTheDatabaseIsLocked) {
    TestServer server;
    auto alice = server.loggedIn("alice");
    auto writer = server.connect();
    WriteLock lock(server.dataDirectory());

    // A registration waits for the lock on the store's thread.
    qp::FieldList fields(qp::separators::IMAGE_FIELD_SEPARATOR);
    fields.add("bob");
    fields.add("secret");
    fields.add("bob@qp.test");
    ASSERT_TRUE(writer->connection().sendBody(qp::envelope::seal(qp::envelope::buildPlain(
        "DF0001", "01", fields.build(), qp::envelope::trailer(writer->ticket(), writer->counter() + 1)))));

    // Meanwhile requests that need no database are answered.
    const auto clock = alice->request("08", alice->playerIdText());
    ASSERT_TRUE(clock);
    EXPECT_NE(*clock, "-1");
    EXPECT_FALSE(server.connect()->ticket().empty());
    EXPECT_TRUE(alice->request("03", "1"));

    // The registration cannot have been committed, so it has not been answered.
    EXPECT_TRUE(writer->takeOthers().empty());
    lock.release();
    const auto reply = writer->connection().receive(std::chrono::seconds(60));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, "01");
    EXPECT_EQ(reply->data, "4");
    // Answered after its commit: another connection sees it at once.
    EXPECT_TRUE(server.operatorStores()->accounts.findByName("bob"));
}

TEST(StoreQueue, GroupedWorksFailAloneAndDoneRunsInOrderAfterTheCommit) {
    std::string error;
    auto db = Database::openInMemory(error);
    ASSERT_TRUE(db) << error;
    Stores stores(std::move(db));
    asio::io_context io;
    std::vector<std::string> events;
    {
        StoreQueue queue(stores, io.get_executor());
        const auto add = [&](const char* name, bool throws) {
            queue.submit(
                [name, throws](Stores& s) {
                    s.settings.set(name, "1");
                    if (throws) {
                        throw std::runtime_error("refused");
                    }
                },
                [&events, name](bool committed) { events.push_back(std::string(name) + (committed ? "+" : "-")); });
        };
        add("a", false);
        add("b", true);
        add("c", false);
        queue.run<int>(
            [](Stores& s) { return static_cast<int>(s.settings.all().size()); },
            [&events](std::optional<int> n) { events.push_back("count " + std::to_string(n.value_or(-1))); });
        io.run(); // returns once every done has run: pending works keep it busy
        queue.stop();
        queue.submit([](Stores&) {}, [&events](bool committed) { events.push_back(committed ? "late+" : "late-"); });
        io.restart();
        io.run();
    }
    const std::vector<std::string> expected = {"a+", "b-", "c+", "count 2", "late-"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(stores.settings.get("a"));
    EXPECT_FALSE(stores.settings.get("b")); // rolled back alone
    EXPECT_TRUE(stores.settings.get("c"));
}

} // namespace
