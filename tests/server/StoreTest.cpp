/*
 * Exercises the persistent store and the session registry against real SQLite files in temporary
 * directories. Opening a store must give WAL journaling, FULL sync and the latest schema, and data
 * must survive a reopen. Bound values must stay data, and a schema newer than the server's must be
 * refused. RegistryRig drives SessionRegistry through a StoreQueue on a test-owned io_context and
 * runs io.run() after each call, so queued database work and its callbacks finish before any
 * check. Sessions reach the store only once logged in, and they keep a counter floor.
 */
#include "StoreCounts.h"
#include "net/Asio.h"
#include "server/session/SessionRegistry.h"
#include "server/store/Schema.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

using namespace qp::server;
using qp::test::storedSessions;

namespace {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qp-store-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place, which is why a writable std::string
        // buffer is passed.
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

TEST(Store, OpensInWalWithTheLatestSchemaAndKeepsDataAcrossOpens) {
    TempDir dir;
    std::string error;
    {
        auto stores = Stores::open(dir.path(), error);
        ASSERT_TRUE(stores) << error;
        EXPECT_EQ(stores->db->schemaVersion(), schema::latestVersion());
        {
            Statement mode = stores->db->prepare("PRAGMA journal_mode");
            ASSERT_EQ(mode.step(), Statement::Step::Row);
            EXPECT_EQ(mode.bytes(0), "wal");
            Statement sync = stores->db->prepare("PRAGMA synchronous");
            ASSERT_EQ(sync.step(), Statement::Step::Row);
            EXPECT_EQ(sync.int64(0), 2); // FULL
        }
        int64_t id = 0;
        // The second create reuses the name and the third reuses the e-mail; each clash is
        // reported with its own result.
        EXPECT_EQ(stores->accounts.create("alice", "a@b.c", "$argon2id$x", 1, id), AccountStore::Created::Ok);
        EXPECT_EQ(stores->accounts.create("alice", "other@b.c", "h", 1, id), AccountStore::Created::NameTaken);
        EXPECT_EQ(stores->accounts.create("bob", "a@b.c", "h", 1, id), AccountStore::Created::EmailTaken);
    }
    // Reopening after the first Stores has been destroyed shows that the account was written to
    // disk and not only held in memory.
    auto again = Stores::open(dir.path(), error);
    ASSERT_TRUE(again) << error;
    const auto alice = again->accounts.findByName("alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->email, "a@b.c");
    EXPECT_FALSE(alice->banned);
    EXPECT_TRUE(again->accounts.setBanned("alice", true));
    EXPECT_TRUE(again->accounts.findByName("alice")->banned);
    // setBanned answers false for an account that does not exist.
    EXPECT_FALSE(again->accounts.setBanned("nobody", true));
}

TEST(Store, ValuesNeverChangeTheStatement) {
    std::string error;
    auto db = Database::openInMemory(error);
    ASSERT_TRUE(db) << error;
    Stores stores(std::move(db));
    int64_t id = 0;
    // A name containing SQL text must be stored and found byte for byte, which only holds if it is
    // bound as a value.
    const qp::ByteSet hostile = "x'); DROP TABLE accounts; --";
    ASSERT_EQ(stores.accounts.create(hostile, "a@b.c", "h", 1, id), AccountStore::Created::Ok);
    EXPECT_TRUE(stores.accounts.findByName(hostile));
    EXPECT_TRUE(stores.accounts.nameTaken(hostile));
}

TEST(Store, NewerSchemaThanTheServerIsRefused) {
    TempDir dir;
    std::string error;
    {
        auto stores = Stores::open(dir.path(), error);
        ASSERT_TRUE(stores);
        // Sets user_version past schema::latestVersion(), so the next open must fail and fill in
        // error.
        ASSERT_TRUE(stores->db->execute("PRAGMA user_version = 999"));
    }
    EXPECT_FALSE(Stores::open(dir.path(), error));
    EXPECT_NE(error, "");
}

// The registry on a test-owned io_context: each call's database work finishes in io.run().
struct RegistryRig {
    asio::io_context io;
    StoreQueue queue;
    SessionRegistry registry;

    explicit RegistryRig(Stores& stores) : queue(stores, io.get_executor()), registry(queue, std::chrono::minutes(5)) {}
    // io.run() returns once no work is left, and restart() is needed before the same io_context
    // can run again.
    void settle() {
        io.run();
        io.restart();
    }
    bool logIn(const std::shared_ptr<Session>& session, int64_t playerId, int64_t now) {
        bool ok = false;
        // The callback writes into a local, and settle() runs the queued database work, so ok is
        // final before it is returned.
        registry.logIn(session, playerId, now, [&](bool done) { ok = done; });
        settle();
        return ok;
    }
    std::shared_ptr<Session> find(const qp::ByteSet& ticket) {
        std::shared_ptr<Session> found;
        registry.find(ticket, [&](std::shared_ptr<Session> s) { found = std::move(s); });
        settle();
        return found;
    }
};

TEST(SessionRegistry, OnlyLoggedInSessionsAreStoredWithPlayerAndCounterFloor) {
    TempDir dir;
    std::string error;
    qp::ByteSet ticket;
    {
        auto stores = Stores::open(dir.path(), error);
        ASSERT_TRUE(stores) << error;
        int64_t id = 0;
        ASSERT_EQ(stores->accounts.create("alice", "a@b.c", "h", 1, id), AccountStore::Created::Ok);
        RegistryRig rig(*stores);
        auto opened = rig.registry.open();
        ticket = opened.ticket;
        EXPECT_TRUE(opened.session->counters.accept(7));
        // Only an anonymous session exists, so persist(10) writes no row.
        rig.registry.persist(10);
        rig.settle();
        EXPECT_EQ(storedSessions(*stores), 0); // nobody logged in: memory only

        // Logging in writes the session at once, giving it a positive id and one stored row.
        EXPECT_TRUE(rig.logIn(opened.session, id, 11));
        EXPECT_GT(opened.session->id, 0);
        EXPECT_EQ(storedSessions(*stores), 1);
        EXPECT_TRUE(opened.session->counters.accept(40));
        // Persists 40 as the session's counter floor.
        rig.registry.persist(12);
        rig.settle();
        // With the last outside reference gone and its counters stored, the registry keeps nothing
        // in memory.
        opened.session.reset();
        EXPECT_EQ(rig.registry.sizeInMemory(), 0u); // no connection, counters stored: forgotten

        // Logging in on a second session logs the player out of the first.
        auto second = rig.registry.open();
        ASSERT_TRUE(rig.logIn(second.session, id, 14));
        // find reloads the first session from the store; its player moved to the second session,
        // so playerId is 0.
        EXPECT_EQ(rig.find(ticket)->playerId, 0);
        ASSERT_TRUE(rig.logIn(rig.find(ticket), id, 15));
        EXPECT_EQ(second.session->playerId, 0);
    }
    auto stores = Stores::open(dir.path(), error);
    RegistryRig rig(*stores);
    auto session = rig.find(ticket);
    ASSERT_TRUE(session);
    EXPECT_GT(session->playerId, 0);
    // After the reopen, the stored floor 40 counts as used and 41 is new, the same rule as
    // CounterWindow(57).
    EXPECT_FALSE(session->counters.accept(40));
    EXPECT_TRUE(session->counters.accept(41));
    // A well-formed ticket that was never issued and a malformed one both find nothing.
    EXPECT_FALSE(rig.find("123456789012345678"));
    EXPECT_FALSE(rig.find("not a ticket"));
}

} // namespace
