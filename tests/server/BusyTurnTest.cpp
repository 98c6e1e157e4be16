#include "server/network/BusyTurn.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qp::server {
namespace {

using namespace std::chrono_literals;
using Clock = BusyTurn::Clock;

// Quarter seconds of which the network thread spent `busy` taking and writing a batch (after
// waiting the rest).
struct Load {
    Clock::time_point now = Clock::now();
    void windows(BusyTurn& turn, int count, std::chrono::milliseconds busy, std::chrono::milliseconds idle) {
        for (int i = 0; i < count; ++i) {
            now += idle;
            turn.worked(now, now + busy);
            now += busy;
        }
    }
};

std::chrono::milliseconds ms(BusyTurn::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d); }

// A thread busy most of the time lengthens its turn step by step up to the longest; half busy it
// keeps it; hardly busy it shortens it to nothing; quiet for a second it drops it at once. A turn
// the operator named stays whatever the load.
TEST(BusyTurn, FollowsTheLoadWithinItsBoundsUnlessFixed) {
    BusyTurn turn;
    Load load;
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());
    load.windows(turn, 1, 250ms, 0ms);
    EXPECT_EQ(ms(turn.turn()), 5ms);
    load.windows(turn, 1, 250ms, 0ms);
    EXPECT_EQ(ms(turn.turn()), 6ms); // a quarter more each busy window
    load.windows(turn, 40, 250ms, 0ms);
    EXPECT_EQ(ms(turn.turn()), BusyTurn::LONGEST);
    load.windows(turn, 10, 125ms, 125ms); // half busy: kept
    EXPECT_EQ(ms(turn.turn()), BusyTurn::LONGEST);
    load.windows(turn, 1, 25ms, 225ms);
    EXPECT_EQ(ms(turn.turn()), 133ms); // a third less
    load.windows(turn, 20, 25ms, 225ms);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());

    load.windows(turn, 20, 250ms, 0ms);
    EXPECT_GT(turn.turn(), BusyTurn::Duration::zero());
    load.now += 2s; // quiet
    load.windows(turn, 1, 1ms, 0ms);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());

    BusyTurn fixed(40ms);
    Load other;
    other.windows(fixed, 40, 250ms, 0ms);
    EXPECT_EQ(ms(fixed.turn()), 40ms);
    BusyTurn off(0ms);
    other.windows(off, 40, 250ms, 0ms);
    EXPECT_EQ(off.turn(), BusyTurn::Duration::zero());
}

} // namespace
} // namespace qp::server
