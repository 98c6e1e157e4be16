#include "app/UiBridge.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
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
