#include "app/UiBridge.h"
#include "ui/ReplyGate.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <string>
#include <vector>

namespace {

using qp::UiBridge;

TEST(UiBridge, RunsWorkOnTheUserInterfaceThreadAndWaitsForIt) {
    UiBridge bridge;
    QThread* uiThread = QThread::currentThread();
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::atomic<bool> done{false};
    std::vector<bool> results;
    std::thread caller([&] {
        for (int n = 1; n <= 3; ++n) {
            results.push_back(bridge.run([&, n] {
                order.push_back(n);
                threads.push_back(QThread::currentThread());
            }));
            // The work is finished when run returns.
            results.push_back(order.size() == static_cast<std::size_t>(n));
        }
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    caller.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(threads, (std::vector<QThread*>{uiThread, uiThread, uiThread}));
    EXPECT_EQ(results, std::vector<bool>(6, true));

    bool ranAtOnce = false;
    EXPECT_TRUE(bridge.run([&] { ranAtOnce = true; })); // on the user-interface thread itself
    EXPECT_TRUE(ranAtOnce);
}

// Shutdown: the user-interface thread must be able to close while another thread waits for it,
// without either waiting for the other for ever.
TEST(UiBridge, ClosingReleasesAWaitingCallerWithoutRunningItsWork) {
    UiBridge bridge;
    std::atomic<bool> calling{false};
    std::atomic<bool> ran{false};
    bool result = true;
    std::thread caller([&] {
        calling = true;
        result = bridge.run([&] { ran = true; });
    });
    while (!calling) {
        std::this_thread::yield();
    }
    // Give the caller a moment to reach its wait; either way it must come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bridge.close(); // no events are processed here: the caller gets no help from this thread
    caller.join();
    EXPECT_FALSE(result);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(bridge.run([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

} // namespace

// A box the player opened runs its own event loop; work that arrives meanwhile waits and runs,
// in its order, only after the code that opened the box has gone on past it.
TEST(UiBridge, WorkWaitsWhileABoxIsOpenAndRunsInOrderAfterIt) {
    UiBridge bridge;
    std::vector<std::string> events;
    std::atomic<int> delivered{0};
    std::thread caller;
    QTimer::singleShot(0, [&] {
        qp::ui::ReplyGate::Hold box; // what every message box, question and prompt holds
        events.push_back("box opens");
        caller = std::thread([&] {
            for (int n = 1; n <= 2; ++n) {
                bridge.run([&, n] { events.push_back("reply " + std::to_string(n)); });
                ++delivered;
            }
        });
        // The box's own loop turns for a while: the first reply must not run inside it.
        QTest::qWait(200);
        EXPECT_EQ(bridge.waiting(), 1u);
        events.push_back("box closes");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.load() == 2; }, 60000));
    caller.join();
    EXPECT_EQ(events, (std::vector<std::string>{"box opens", "box closes", "reply 1", "reply 2"}));
}

TEST(UiBridge, ClosingReleasesCallersWaitingBehindABox) {
    UiBridge bridge;
    std::atomic<bool> returned{false};
    bool result = true;
    std::thread caller;
    QTimer::singleShot(0, [&] {
        qp::ui::ReplyGate::Hold box;
        caller = std::thread([&] {
            result = bridge.run([] { ADD_FAILURE() << "ran after the bridge closed"; });
            returned = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return bridge.waiting() == 1; }, 60000));
        bridge.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 60000));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 60000));
    caller.join();
    EXPECT_FALSE(result);
    QTest::qWait(50); // the gate's release must not run the dropped work
}
