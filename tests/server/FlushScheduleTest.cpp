#include "server/network/FlushSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qp::server {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::string> takeDue(FlushSchedule<std::string>& schedule, Clock::time_point now, Clock::duration turn) {
    std::vector<std::string> due;
    while (auto item = schedule.nextDue(now, turn)) {
        due.push_back(*item);
    }
    return due;
}

// Each connection is due the turn after its first unwritten message, in the order they came; a
// turn that changes applies to those already waiting; nothing is handed out early.
TEST(FlushSchedule, HandsOutEachConnectionTheTurnAfterItsFirstMessage) {
    const Clock::time_point t0 = Clock::now();
    FlushSchedule<std::string> schedule;
    schedule.add("a", t0);
    schedule.add("b", t0 + 10ms);
    schedule.add("c", t0 + 30ms);

    EXPECT_TRUE(takeDue(schedule, t0 + 49ms, 50ms).empty());
    EXPECT_EQ(schedule.nextAt(50ms), t0 + 50ms);
    EXPECT_EQ(takeDue(schedule, t0 + 65ms, 50ms), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(schedule.nextAt(50ms), t0 + 80ms);
    // The turn shortened: "c" has waited long enough now.
    EXPECT_EQ(takeDue(schedule, t0 + 65ms, 20ms), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(schedule.empty());
    EXPECT_FALSE(schedule.nextAt(20ms));
}

} // namespace
} // namespace qp::server
