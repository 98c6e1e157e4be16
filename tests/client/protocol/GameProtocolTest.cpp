#include "FakePeer.h"
#include "SilentListener.h"
#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "app/MainWindow.h"
#include "net/RequestClient.h"
#include "protocol/Envelope.h"
#include "text/Number.h"
#include "text/Split.h"
#include "ui/RecordingDialogs.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace qp;
using envelope::CLASS_CONTROL;
using envelope::CLASS_REQUEST;
using test::FakePeer;

constexpr int kWaitMs = 60000;

class GameProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Dialogs::install(&m_dialogs);
        m_context.session.version = "V1.5";
        m_context.session.paths.dataDirectory = m_dir.path();
        m_context.session.server.port = m_peer.port();
    }

    void TearDown() override {
        m_context.shutdown();
        ui::Dialogs::install(nullptr);
    }

    GameProtocol& protocol() { return m_context.protocol; }
    SessionState& session() { return m_context.session; }

    // The counter at the end of a trailer "ticket|counter".
    static int counterOf(const FakePeer::Received& received) {
        const auto pieces = splitBytes(received.message.trailer, "|");
        return pieces.empty() ? -1 : toInt(pieces.back());
    }

    QTemporaryDir m_dir;
    ui::RecordingDialogs m_dialogs;
    FakePeer m_peer;
    ClientContext m_context;
};

// The handshake as the server sees it: the opening control message from a fresh client, then,
// once it has a ticket, the version request carrying the ticket and the first counter.
TEST_F(GameProtocolTest, HandshakeOverARealSocket) {
    MainWindow window(m_context); // its creation sends DF0003 "00" "&"
    ASSERT_TRUE(m_peer.waitForMessages(1));
    const auto opening = m_peer.received()[0];
    EXPECT_EQ(opening.number, "0011");
    EXPECT_EQ(opening.message.cls, "DF0003");
    EXPECT_EQ(opening.message.code, "00");
    EXPECT_EQ(opening.message.data, "&");
    EXPECT_FALSE(opening.message.hasTrailer);

    ASSERT_TRUE(m_peer.reply(CLASS_CONTROL, "00", "424242"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_peer.received().size() >= 2; }, kWaitMs));
    const auto version = m_peer.received()[1];
    EXPECT_EQ(version.connection, 1);
    EXPECT_EQ(version.number, "0012");
    EXPECT_EQ(version.message.cls, "DF0001");
    EXPECT_EQ(version.message.code, "00");
    EXPECT_EQ(version.message.data, "0");
    EXPECT_EQ(version.message.trailer, "424242|1");
    EXPECT_EQ(session().serverTicketText(), "424242");

    ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "00", "V1.5|a|b|c"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return session().versionInfo.get() == "V1.5|a|b|c"; }, kWaitMs));
    EXPECT_EQ(session().lastPacket.get().empty(), false);
}

TEST_F(GameProtocolTest, OnlyRequestsCarryTheTicketAndCount) {
    session().setServerTicket("T9");
    struct Step {
        bool isRequest;
        ByteSet trailer; // expected
    };
    const Step steps[] = {{false, ""}, {true, "T9|1"}, {false, ""}, {false, ""}, {true, "T9|2"}, {true, "T9|3"}};
    std::size_t sent = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(step.isRequest ? protocol().request("07", "x") : protocol().control("00", "&"));
        ASSERT_TRUE(m_peer.waitForMessages(++sent));
        const auto received = m_peer.received().back();
        EXPECT_EQ(received.message.hasTrailer, step.isRequest);
        EXPECT_EQ(received.message.trailer, step.trailer);
        EXPECT_EQ(received.message.cls, step.isRequest ? "DF0001" : "DF0003");
    }
    EXPECT_EQ(session().requestCounter(), 3);
    EXPECT_EQ(m_peer.connections(), 1);
}

TEST_F(GameProtocolTest, ConcurrentSendersNeverShareACounter) {
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::vector<std::thread> senders;
    std::latch start(kThreads);
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&] {
            start.arrive_and_wait();
            for (int n = 0; n < kEach; ++n) {
                failures += protocol().request("07", "x") ? 0 : 1;
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(m_peer.waitForMessages(kThreads * kEach));
    std::vector<int> counters;
    for (const auto& received : m_peer.received()) {
        counters.push_back(counterOf(received));
    }
    std::sort(counters.begin(), counters.end());
    std::vector<int> expected(kThreads * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(counters, expected);
    EXPECT_EQ(m_peer.connections(), 1); // four senders found the client closed: one connect
}

TEST_F(GameProtocolTest, TwoSendersFindingTheClientClosedConnectOnce) {
    for (int round = 1; round <= 5; ++round) {
        std::latch start(2);
        std::vector<std::thread> senders;
        std::atomic<int> accepted{0};
        for (int t = 0; t < 2; ++t) {
            senders.emplace_back([&] {
                start.arrive_and_wait();
                accepted += protocol().request("07", "x") ? 1 : 0;
            });
        }
        for (auto& sender : senders) {
            sender.join();
        }
        EXPECT_EQ(accepted, 2);
        ASSERT_TRUE(m_peer.waitForMessages(2 * round));
        EXPECT_EQ(m_peer.connections(), round);
        const auto received = m_peer.received();
        for (std::size_t n = 0; n < received.size(); ++n) {
            EXPECT_EQ(received[n].connection, static_cast<int>(n / 2) + 1);
        }
        // The server goes away; once the client has noticed, the next round starts closed.
        m_peer.dropConnection();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session().client->isClosed(); }, kWaitMs));
    }
}

TEST_F(GameProtocolTest, AFailedReconnectReportsFailure) {
    session().server.port = test::closedPort();
    EXPECT_FALSE(protocol().request("02", "x"));
    EXPECT_FALSE(protocol().control("00", "&"));
    EXPECT_FALSE(protocol().sendKeepAlive());
    EXPECT_FALSE(session().lastPacket.get().empty()); // built and kept, though it went nowhere
    EXPECT_TRUE(session().client->isClosed());
}

TEST_F(GameProtocolTest, AfterTheServerDroppedTheClientReconnectsResendsAndKeepsAlive) {
    session().setServerTicket("55");
    session().setSessionToken("10001");
    ASSERT_TRUE(protocol().request("07", "a"));
    ASSERT_TRUE(m_peer.waitForMessages(1));
    m_peer.dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().client->isClosed(); }, kWaitMs));
    session().loggedIn = true;

    ASSERT_TRUE(protocol().request("09", "b"));
    ASSERT_TRUE(m_peer.waitForMessages(3));
    std::set<std::pair<ByteSet, ByteSet>> second; // code, trailer on the new connection
    for (const auto& received : m_peer.received()) {
        if (received.connection == 2) {
            second.insert({received.message.code, received.message.trailer});
            if (received.message.code == "08") {
                EXPECT_EQ(received.message.data, "10001");
            }
        }
    }
    // The resent packet keeps its counter; the keep-alive takes the next one.
    EXPECT_EQ(second, (std::set<std::pair<ByteSet, ByteSet>>{{"09", "55|2"}, {"08", "55|3"}}));
}

// A logged-in player's line drops: the client says so, waits, connects again by itself, resumes
// with the keep-alive and counts as connected only once the server has answered; then the
// windows are asked to refresh, once.
TEST_F(GameProtocolTest, ALoggedInClientReconnectsByItselfAndTellsEachState) {
    using State = ConnectionMonitor::State;
    std::mutex mutex;
    std::vector<State> states;
    QObject listening; // ends the connection with the test's locals
    QObject::connect(
        &m_context.connection, &ConnectionMonitor::changed, &listening,
        [&](State state, int) {
            std::lock_guard lock(mutex);
            if (states.empty() || states.back() != state) {
                states.push_back(state);
            }
        },
        Qt::DirectConnection);
    std::atomic<int> refreshed{0};
    protocol().setReconnectListener([&] { ++refreshed; });
    const auto seen = [&] {
        std::lock_guard lock(mutex);
        return states;
    };

    session().setServerTicket("55");
    session().setSessionToken("10001");
    session().loggedIn = true;
    ASSERT_TRUE(protocol().request("07", "a"));
    ASSERT_TRUE(m_peer.waitForMessages(1));
    m_peer.dropConnection();

    // Nobody sent anything: the client came back alone. (On a busy machine the first line may
    // carry a keep-alive of its own before the drop, so look for the first message of the second
    // connection rather than the second message.)
    const auto onSecondLine = [&]() -> std::optional<FakePeer::Received> {
        for (const auto& r : m_peer.received()) {
            if (r.connection == 2) {
                return r;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return onSecondLine().has_value(); }, kWaitMs));
    EXPECT_EQ(onSecondLine()->message.code, "08");
    EXPECT_EQ(onSecondLine()->message.data, "10001");
    EXPECT_EQ(seen(), (std::vector<State>{State::Connected, State::Offline, State::Connecting}));
    EXPECT_EQ(refreshed, 0); // not before the server has answered

    ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "08", "1|2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed.load() == 1; }, kWaitMs));
    EXPECT_EQ(seen(), (std::vector<State>{State::Connected, State::Offline, State::Connecting, State::Connected}));
    EXPECT_FALSE(protocol().isReconnecting());
    protocol().setReconnectListener(nullptr);
}

// While the line is down and the client waits for its next try, a send fails at once instead of
// holding its window for a connect of its own.
TEST_F(GameProtocolTest, SendsFailAtOnceWhileReconnecting) {
    session().loggedIn = true;
    ASSERT_TRUE(protocol().request("07", "a"));
    ASSERT_TRUE(m_peer.waitForMessages(1));
    session().server.port = test::closedPort(); // the server stays away
    m_peer.dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return protocol().isReconnecting(); }, kWaitMs));
    EXPECT_FALSE(protocol().request("09", "b"));
    EXPECT_EQ(m_context.connection.state() == ConnectionMonitor::State::Connected, false);
}

// After an order of the server to leave, the client never comes back by itself.
TEST_F(GameProtocolTest, NoReconnectAfterAnOrderToLeave) {
    std::atomic<bool> ended{false};
    m_context.dispatcher.setEndProcess([&] { ended = true; });
    session().loggedIn = true;
    ASSERT_TRUE(protocol().request("07", "a"));
    ASSERT_TRUE(m_peer.waitForMessages(1));
    ASSERT_TRUE(m_peer.reply(CLASS_CONTROL, "00", "-3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, kWaitMs));
    m_peer.dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().client->isClosed(); }, kWaitMs));
    QTest::qWait(2500); // longer than the first wait of a reconnect
    EXPECT_EQ(m_peer.connections(), 1);
    EXPECT_FALSE(protocol().isReconnecting());
}

// Requests a window sends in the background, one quickly after the other, reach the server in
// the order sent (an item added, then the trade confirmed).
TEST_F(GameProtocolTest, BackgroundRequestsLeaveInTheOrderSent) {
    session().setServerTicket("7");
    constexpr int kRequests = 60;
    for (int n = 0; n < kRequests; ++n) {
        requestInBackground(m_context, nullptr, "07", decimal(n));
    }
    ASSERT_TRUE(m_peer.waitForMessages(kRequests));
    const auto received = m_peer.received();
    for (int n = 0; n < kRequests; ++n) {
        EXPECT_EQ(received[n].message.data, decimal(n)) << n;
        EXPECT_EQ(counterOf(received[n]), n + 1) << n;
    }
}

// A server that drops connection attempts: requests queued on workers all wait for one connect.
// Closing calls that connect off and refuses the senders behind it, instead of letting each try
// its own connect in turn, and the workers are done before anything they use is freed.
TEST_F(GameProtocolTest, ClosingDoesNotWaitForSendsStuckInAConnect) {
    test::SilentListener silent;
    auto context = std::make_unique<ClientContext>();
    context->session.server.port = silent.port();
    GameProtocol& stuck = context->protocol;
    std::atomic<int> failed{0};
    for (int n = 0; n < 3; ++n) {
        stuck.startWorker([&] { failed += stuck.request("07", "x") ? 0 : 1; });
    }
    std::thread direct([&] { failed += stuck.control("00", "&") ? 0 : 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let them reach the connect

    // Shutting down and freeing everything, as the program does at its end.
    auto closing = std::async(std::launch::async, [&] {
        context->shutdown();
        direct.join();
        EXPECT_TRUE(context->session.client->isClosed());
        EXPECT_FALSE(stuck.request("07", "late")); // nothing opens the connection again
        context.reset();
    });
    // One connect alone may take ten seconds; before, every sender waited for its own in turn.
    EXPECT_EQ(closing.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    closing.wait();
    EXPECT_EQ(failed, 4);
}

// The whole stack: a reply waits for the user-interface thread while the program shuts down.
TEST_F(GameProtocolTest, ShutdownWhileTheDispatchThreadWaitsForTheUserInterface) {
    class Main : public QWidget, public CommandTarget {
    public:
        void post(int command) override { commands.push_back(command); }
        std::vector<int> commands;
    } main;
    m_context.windows.add(CommandTarget::MAIN_WINDOW, &main);
    ASSERT_TRUE(protocol().control("00", "&"));
    ASSERT_TRUE(m_peer.waitForMessages(1));
    ASSERT_TRUE(m_peer.reply(CLASS_CONTROL, "00", "31337"));
    // The ticket is stored on the dispatch thread, which then waits to post command 7. Wait for
    // it without turning the event loop, which would let the command through.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (session().serverTicketText().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(session().serverTicketText(), "31337");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_context.shutdown(); // no event processing: would hang if the hand-off could not be released
    EXPECT_TRUE(session().client->isClosed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.commands.empty());
}

} // namespace
