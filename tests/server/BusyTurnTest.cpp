#include "server/network/BusyTurn.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qp::server {
namespace {

using namespace std::chrono_literals;
using Clock = BusyTurn::Clock;

// Quarter seconds of which the network thread spent `busy` taking and writing a batch (after
// waiting the rest), writing 100 connections of which `late` percent went later than a quarter
// of the turn after they were due.
struct Load {
    Clock::time_point now = Clock::now();
    void windows(BusyTurn& turn, int count, std::chrono::milliseconds busy, std::chrono::milliseconds idle,
                 int late = 0) {
        for (int i = 0; i < count; ++i) {
            now += idle;
            for (int n = 0; n < 100; ++n) {
                const auto by = n < late ? turn.turn() / 2 : BusyTurn::Duration::zero();
                turn.flushed(now, now + by);
            }
            turn.worked(now, now + busy);
            now += busy;
        }
    }
};

std::chrono::milliseconds ms(BusyTurn::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d); }

// A busy thread starts with the shortest turn. Falling behind (or busy nearly all the time) it
// lengthens the turn an eighth at a time up to the longest; keeping up it shortens it a
// thirty-second at a time down to the shortest, and holds it in between. Hardly busy it
// shortens it to nothing; quiet for a second it drops it at once. A turn the operator named stays
// whatever the load.
TEST(BusyTurn, LooksForTheShortestTurnTheThreadKeepsUpWith) {
    BusyTurn turn;
    Load load;
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());
    load.windows(turn, 10, 150ms, 100ms); // between quiet and busy: still none
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());
    load.windows(turn, 1, 250ms, 0ms);
    EXPECT_EQ(ms(turn.turn()), 5ms);
    load.windows(turn, 1, 200ms, 50ms, 50);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration(5ms) * 9 / 8); // behind: an eighth more
    load.windows(turn, 60, 200ms, 50ms, 50);
    EXPECT_EQ(ms(turn.turn()), BusyTurn::LONGEST);
    load.windows(turn, 10, 200ms, 50ms, 10); // some late: kept
    EXPECT_EQ(ms(turn.turn()), BusyTurn::LONGEST);
    load.windows(turn, 1, 200ms, 50ms, 0);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration(BusyTurn::LONGEST) * 31 / 32); // on time: a little less
    load.windows(turn, 200, 200ms, 50ms, 0);
    EXPECT_EQ(ms(turn.turn()), 5ms);
    load.windows(turn, 1, 240ms, 10ms, 0);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration(5ms) * 9 / 8); // saturated, though on time

    load.windows(turn, 60, 200ms, 50ms, 50);
    load.windows(turn, 1, 25ms, 225ms);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration(BusyTurn::LONGEST) * 2 / 3); // hardly busy: a third less
    load.windows(turn, 20, 25ms, 225ms);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());

    load.windows(turn, 1, 250ms, 0ms);
    load.windows(turn, 20, 200ms, 50ms, 50);
    EXPECT_GT(turn.turn(), BusyTurn::Duration::zero());
    load.now += 2s; // quiet
    load.windows(turn, 1, 1ms, 0ms);
    EXPECT_EQ(turn.turn(), BusyTurn::Duration::zero());

    BusyTurn fixed(40ms);
    Load other;
    other.windows(fixed, 40, 250ms, 0ms, 50);
    EXPECT_EQ(ms(fixed.turn()), 40ms);
    BusyTurn off(0ms);
    other.windows(off, 40, 250ms, 0ms, 50);
    EXPECT_EQ(off.turn(), BusyTurn::Duration::zero());
}

} // namespace
} // namespace qp::server
