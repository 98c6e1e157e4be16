// What one peer or many together may make the server hold: connections per address and in
// total, deadlines for a connection without a session and for an unfinished message, the input
// budget of all connections, the output queue of a reader that does not read, and accepting
// again after the process ran out of descriptors.
#include "TestServer.h"

#include "net/Framing.h"
#include "server/network/ByteBudget.h"
#include "server/network/ConnectionLimiter.h"
#include "server/network/OutputBacklog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <atomic>
#include <future>
#include <latch>
#include <random>
#include <thread>
#include <unistd.h>

using qp::ByteSet;
using qp::test::closedByServer;
using qp::test::TestServer;
using Verdict = qp::server::ConnectionLimiter::Verdict;

namespace {

// A bot connected without opening a session.
std::unique_ptr<qp::bot::BotClient> bare(TestServer& server) {
    auto bot = std::make_unique<qp::bot::BotClient>();
    std::string error;
    EXPECT_TRUE(bot->connect("127.0.0.1", server.port(), error)) << error;
    return bot;
}

// Frames that are valid pieces of a message that never completes.
ByteSet unfinished(std::size_t bytes) {
    ByteSet stream;
    for (uint32_t i = 0; i * 8192 < bytes; ++i) {
        stream += qp::framing::frameHeader("0011", 10'000'000, i, 8192) + ByteSet(8192, 'x');
    }
    return stream;
}

TEST(ConnectionLimiter, CountsPerAddressAndInTotalAndReleases) {
    qp::server::ConnectionLimiter limiter(3, 2);
    EXPECT_EQ(limiter.admit("10.0.0.1"), Verdict::Admitted);
    EXPECT_EQ(limiter.admit("10.0.0.1"), Verdict::Admitted);
    EXPECT_EQ(limiter.admit("10.0.0.1"), Verdict::AddressFull);
    EXPECT_EQ(limiter.admit("10.0.0.2"), Verdict::Admitted);
    EXPECT_EQ(limiter.admit("10.0.0.3"), Verdict::ServerFull);
    limiter.release("10.0.0.1");
    EXPECT_EQ(limiter.total(), 2u);
    EXPECT_EQ(limiter.admit("10.0.0.3"), Verdict::Admitted);
    limiter.release("10.0.0.9"); // never admitted: changes nothing
    EXPECT_EQ(limiter.total(), 3u);
}

TEST(ByteBudget, ARefusedHolderGivesItsShareBackInTheSameStep) {
    qp::server::ByteBudget budget(100);
    std::size_t a = 0, b = 0;
    ASSERT_TRUE(budget.resize(a, 48));
    ASSERT_TRUE(budget.resize(b, 48));
    EXPECT_TRUE(budget.resize(b, 40)); // shrinking always fits
    EXPECT_FALSE(budget.resize(a, 70));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(budget.used(), 40u); // before anything else happens to the refused holder
    EXPECT_TRUE(budget.resize(b, 100));
    EXPECT_FALSE(budget.resize(a, 1));
    budget.release(b);
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_FALSE(budget.resize(a, 101));
}

// Two network threads' connections growing past the budget together at the same moment: one is
// refused, the other keeps its input (had the refused one given back its share only when it
// closed, both could be refused).
TEST(ByteBudget, OfTwoThatDoNotFitTogetherExactlyOneIsRefused) {
    for (int round = 0; round < 300; ++round) {
        qp::server::ByteBudget budget(100);
        std::size_t held[2] = {0, 0};
        bool granted[2] = {false, false};
        ASSERT_TRUE(budget.resize(held[0], 48));
        ASSERT_TRUE(budget.resize(held[1], 48));
        std::atomic<int> ready{0};
        auto grow = [&](int i) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            granted[i] = budget.resize(held[i], 56);
        };
        std::thread other(grow, 1);
        grow(0);
        other.join();
        ASSERT_NE(granted[0], granted[1]) << "round " << round;
        EXPECT_EQ(budget.used(), 56u);
    }
}

TEST(OutputBacklog, FullPastItsCapUntilTakenDownToHalfThenWakesTheReadersOnce) {
    int resumed = 0;
    qp::server::OutputBacklog backlog(1000, [&] { ++resumed; });
    backlog.added(600);
    backlog.added(400);
    EXPECT_FALSE(backlog.full()); // at the cap, not past it
    backlog.added(300);
    EXPECT_TRUE(backlog.full());
    backlog.taken(600); // 700 left: still more than half
    EXPECT_TRUE(backlog.full());
    EXPECT_EQ(resumed, 0);
    backlog.taken(400); // 300 left
    EXPECT_FALSE(backlog.full());
    EXPECT_EQ(resumed, 1);
    backlog.taken(300);
    EXPECT_EQ(resumed, 1); // woken once, not at every take
    EXPECT_EQ(backlog.bytes(), 0u);
}

TEST(NetworkLimits, ConnectionsBeyondTheLimitsAreClosedAndTheirPlacesReturn) {
    struct Case {
        std::size_t total;
        std::size_t perAddress;
    };
    for (const Case c : {Case{1000, 2}, Case{2, 1000}}) {
        qp::server::ServerConfig config;
        config.limits.maxConnections = c.total;
        config.limits.maxConnectionsPerAddress = c.perAddress;
        TestServer server(config);
        auto first = server.connect();
        auto second = server.connect();
        auto third = bare(server);
        EXPECT_TRUE(closedByServer(*third)) << c.total << " " << c.perAddress;
        EXPECT_TRUE(second->request("00", "0"));
        first->disconnect();
        // Once the server has seen it close, its place is free again.
        for (int i = 0; i < 500 && server.server().openConnections() > 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(server.server().openConnections(), 1u);
        auto again = bare(server);
        EXPECT_FALSE(again->openSession().empty());
    }
}

TEST(NetworkLimits, SessionAndMessageDeadlinesCloseOnlyTheLateConnection) {
    qp::server::ServerConfig config;
    config.limits.sessionDeadline = std::chrono::milliseconds(300);
    config.limits.messageDeadline = std::chrono::milliseconds(300);
    TestServer server(config);
    // Opened first: had the deadlines applied to it, it would be closed before the others.
    auto healthy = server.connect();

    auto silent = bare(server);
    EXPECT_TRUE(closedByServer(*silent));

    auto halfFrame = server.connect();
    ASSERT_TRUE(halfFrame->connection().sendRaw(qp::framing::frameHeader("0011", 100, 0, 100) + ByteSet(40, 'x')));
    EXPECT_TRUE(closedByServer(*halfFrame));

    auto halfMessage = server.connect();
    ASSERT_TRUE(halfMessage->connection().sendRaw(unfinished(8192)));
    EXPECT_TRUE(closedByServer(*halfMessage));

    EXPECT_TRUE(healthy->connection().isOpen());
    EXPECT_TRUE(healthy->request("00", "0"));
}

TEST(NetworkLimits, InputOfAllConnectionsStaysWithinItsBudget) {
    qp::server::ServerConfig config;
    config.limits.maxBufferedBytes = 64 * 1024;
    config.limits.maxBufferedBytesTotal = 100 * 1024;
    TestServer server(config);
    auto a = server.connect();
    auto b = server.connect();
    // Each fits its own limit; together they do not: one of them is closed, the other stays.
    ASSERT_TRUE(a->connection().sendRaw(unfinished(56 * 1024)));
    ASSERT_TRUE(b->connection().sendRaw(unfinished(56 * 1024)));
    bool oneClosed = false;
    for (int i = 0; i < 300 && !oneClosed; ++i) {
        a->connection().receive(std::chrono::milliseconds(10));
        b->connection().receive(std::chrono::milliseconds(10));
        oneClosed = !a->connection().isOpen() || !b->connection().isOpen();
    }
    ASSERT_TRUE(oneClosed);
    EXPECT_NE(a->connection().isOpen(), b->connection().isOpen());
    // Complete messages hold nothing: others are still served.
    EXPECT_TRUE(server.connect()->request("00", "0"));
}

TEST(NetworkLimits, AReaderThatDoesNotReadIsDropped) {
    qp::server::ServerConfig config;
    config.limits.maxQueuedOutputBytes = 256 * 1024;
    TestServer server(config);
    auto reader = server.loggedIn("alice");
    auto idle = server.connect(); // another player's connection is not touched
    const ByteSet chunk(128 * 1024, 'c');
    // Far more than the socket buffers on both sides and the cap together.
    for (int i = 0; i < 200; ++i) {
        server.server().push(reader->playerId(), "02", chunk);
    }
    EXPECT_TRUE(closedByServer(*reader));
    EXPECT_TRUE(idle->request("00", "0"));
}

// A reader that reads only after its socket filled gets every message, whole and in order: the
// rest of a write waits for room, and one gathered write takes at most so many pieces. Alike when
// a busy turn holds each connection's output back before it is written. Meanwhile the thread
// writes another connection too (its writes are built where the rest of the first one was),
// in the same run of writes when they go to the kernel together.
TEST(NetworkLimits, AReaderThatReadsLateGetsEveryMessageInOrder) {
    for (const auto& [turn, batched] : {std::pair{std::chrono::milliseconds(0), true},
                                        {std::chrono::milliseconds(0), false},
                                        {std::chrono::milliseconds(40), true}}) {
        SCOPED_TRACE("busy turn " + std::to_string(turn.count()) + " ms, writes batched: " + std::to_string(batched));
        qp::server::ServerConfig config;
        config.limits.maxQueuedOutputBytes = 64 * 1024 * 1024;
        config.busyTurn = turn;
        config.networkThreads = 1;
        config.batchedWrites = batched;
        TestServer server(config);
        auto reader = server.loggedIn("alice");
        auto other = server.loggedIn("bob");
        // Digits at random: they do not compress much, so the socket buffers fill. Now and then a
        // line longer than one frame, framed for the connection alone, between the others.
        std::mt19937 random(7);
        const auto line = [&](int i) {
            ByteSet text = "line " + std::to_string(i) + " ";
            for (int k = 0; k < (i % 500 == 250 ? 20000 : 1500); ++k) {
                text += static_cast<char>('0' + random() % 10);
            }
            return text;
        };
        constexpr int COUNT = 3000;
        std::vector<ByteSet> sent;
        // Now and then a burst of short notes to the other connection: a write of many pieces.
        constexpr int NOTES_EVERY = 100;
        constexpr int NOTES = 20;
        std::vector<ByteSet> notes;
        for (int i = 0; i < COUNT; ++i) {
            sent.push_back(line(i));
            server.server().push(reader->playerId(), "02", sent.back());
            for (int k = 0; i % NOTES_EVERY == 0 && k < NOTES; ++k) {
                notes.push_back("note " + std::to_string(i) + "." + std::to_string(k));
                server.server().push(other->playerId(), "02", notes.back());
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < COUNT; ++i) {
            const auto push = reader->awaitPush("02", std::chrono::seconds(10));
            ASSERT_TRUE(push) << "push " << i << " did not come";
            ASSERT_EQ(*push, sent[static_cast<std::size_t>(i)]) << "push " << i;
        }
        for (const ByteSet& note : notes) {
            ASSERT_EQ(other->awaitPush("02", std::chrono::seconds(10)), note);
        }
        // A request is answered.
        EXPECT_TRUE(reader->request("00", "0"));
    }
}

// An answer does not wait for the busy turn, which is there to gather pushes: it goes out right
// after the batch that brought it, and takes along what was queued before it, in order.
TEST(NetworkLimits, AnAnswerDoesNotWaitForTheBusyTurn) {
    qp::server::ServerConfig config;
    config.busyTurn = std::chrono::seconds(2);
    config.networkThreads = 1;
    TestServer server(config);
    auto player = server.loggedIn("alice"); // each of its answers would have waited the turn
    server.server().push(player->playerId(), "02", "a note for later");
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(player->request("00", "0"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(player->awaitPush("02", std::chrono::milliseconds(0)), "a note for later");
}

// Under a busy turn, many more connections are to be written together than one run of writes
// takes (here answers, which go right after their batch): the rest follow in later runs, and
// every one is written although nothing else wakes the thread.
TEST(NetworkLimits, EveryConnectionDueTogetherIsWritten) {
    qp::server::ServerConfig config;
    config.busyTurn = std::chrono::milliseconds(40);
    config.networkThreads = 1;
    config.limits.maxConnectionsPerAddress = 400;
    TestServer server(config);
    constexpr int BOTS = 300;
    std::latch connected(BOTS);
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<bool>> answered;
    for (int i = 0; i < BOTS; ++i) {
        answered.push_back(std::async(std::launch::async, [&server, &connected, start] {
            auto bot = server.connect();
            connected.count_down();
            start.wait();
            return bot->request("00", "0").has_value();
        }));
    }
    connected.wait();
    go.set_value();
    for (auto& answer : answered) {
        EXPECT_TRUE(answer.get());
    }
}

// More answers than one run of writes takes are due together while a push waits for the turn:
// the rest go in the next runs, not at the push's write a whole turn later.
TEST(NetworkLimits, AnswersPastOneRunDoNotWaitForAPushsTurn) {
    using namespace std::chrono_literals;
    qp::server::ServerConfig config;
    config.busyTurn = 20s;
    config.networkThreads = 1;
    config.limits.maxConnectionsPerAddress = 400;
    TestServer server(config);
    auto waiting = server.loggedIn("alice");
    constexpr int BOTS = 300;
    std::vector<std::future<std::unique_ptr<qp::bot::BotClient>>> connecting;
    for (int i = 0; i < BOTS; ++i) {
        connecting.push_back(std::async(std::launch::async, [&server] { return server.connect(); }));
    }
    std::vector<std::unique_ptr<qp::bot::BotClient>> bots;
    for (auto& bot : connecting) {
        bots.push_back(bot.get());
    }
    server.server().push(waiting->playerId(), "02", "a note");
    waiting->request("00", "0"); // the answer takes the note along
    server.server().push(waiting->playerId(), "02", "a note for later"); // its write is 20 s away
    server.applyOperatorChanges(); // the world has asked for that write
    const auto asked = std::chrono::steady_clock::now();
    std::vector<std::future<bool>> answered;
    for (auto& bot : bots) {
        answered.push_back(std::async(std::launch::async, [&bot] { return bot->request("00", "0").has_value(); }));
    }
    for (auto& answer : answered) {
        EXPECT_TRUE(answer.get());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s); // slack for sanitizers on a busy machine
    EXPECT_TRUE(waiting->request("00", "0")); // takes the note along: the stop waits for no turn
}

// The cap counts what the world asked for, not only what the network thread took: a reader that
// does not read is dropped, and nothing more is queued for it, while its network thread is held
// up and takes nothing. What waits for the held threads passes the backlog's cap too: the
// connections stop reading, and read again once the threads have caught up.
TEST(NetworkLimits, TheOutputCapsHoldWhileTheNetworkThreadsAreBehind) {
    qp::server::ServerConfig config;
    config.limits.maxQueuedOutputBytes = 256 * 1024;
    config.limits.maxOutputBacklogBytes = 64 * 1024;
    TestServer server(config);
    auto reader = server.loggedIn("alice");
    auto other = server.connect();
    std::promise<void> go;
    std::shared_future<void> held = go.get_future().share();
    server.server().onEachNetworkThread([held] { held.wait(); });

    const ByteSet chunk(128 * 1024, 'c');
    for (int i = 0; i < 200; ++i) {
        server.server().push(reader->playerId(), "02", chunk);
    }
    server.applyOperatorChanges(); // the world has taken everything asked before
    // Two chunks would pass the cap: one push, then the order to drop the connection.
    EXPECT_LE(server.server().deliveriesWaiting(), 2u);
    // Sent while the backlog is past its cap (read and then held back, or not read yet), answered
    // once the threads have caught up.
    auto answered = std::async(std::launch::async, [&] { return other->request("00", "0").has_value(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    go.set_value();
    EXPECT_TRUE(closedByServer(*reader));
    EXPECT_TRUE(answered.get());
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(NetworkLimits, AcceptWaitsWhenOutOfDescriptorsAndRecovers) {
    TestServer server;
    auto healthy = server.connect();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);

    // A connection that arrives when the process has no descriptor left for it.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    rlimit low = saved;
    low.rlim_cur = openDescriptors() + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) {
        fillers.push_back(fd);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (int i = 0; i < 300 && server.server().acceptFailures() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto firstFailures = server.server().acceptFailures();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto failures = server.server().acceptFailures() - firstFailures;

    for (int fd : fillers) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ::close(client);
    EXPECT_GT(firstFailures, 0u);
    // Retrying without a pause fails thousands of times a second; waiting between tries a few.
    EXPECT_LT(failures, 30u);
    EXPECT_TRUE(server.connect()->request("00", "0"));
    EXPECT_TRUE(healthy->request("00", "0"));
}

} // namespace
