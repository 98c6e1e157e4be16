#include "net/Backoff.h"

#include <gtest/gtest.h>

#include <set>

namespace qp {
namespace {

using std::chrono::milliseconds;

// Each wait lies between half the base and the base; the base doubles from 1 s to the 30 s cap
// and stays there, whatever the seed.
TEST(BackoffTest, WaitsDoubleWithinTheirJitterBoundsUpToTheCap) {
    const int64_t bases[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (uint64_t seed = 0; seed < 50; ++seed) {
        Backoff backoff(Backoff::FIRST, Backoff::CAP, seed);
        for (int64_t base : bases) {
            const int64_t wait = backoff.next().count();
            EXPECT_GE(wait, base / 2) << "seed " << seed;
            EXPECT_LE(wait, base) << "seed " << seed;
        }
    }
}

TEST(BackoffTest, WaitsAreSpreadAndStartOverAfterReset) {
    std::set<int64_t> firstWaits;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        firstWaits.insert(Backoff(Backoff::FIRST, Backoff::CAP, seed).next().count());
    }
    EXPECT_GT(firstWaits.size(), 10u); // clients dropped together do not come back in step

    Backoff backoff(Backoff::FIRST, Backoff::CAP, 7);
    for (int i = 0; i < 10; ++i) {
        backoff.next();
    }
    EXPECT_EQ(backoff.tries(), 10);
    backoff.reset();
    EXPECT_EQ(backoff.tries(), 0);
    EXPECT_LE(backoff.next(), milliseconds(1000));
}

// Even a nonsensical configuration never makes a tight loop of zero waits.
TEST(BackoffTest, NeverWaitsZero) {
    Backoff backoff(milliseconds(0), milliseconds(0), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(backoff.next(), milliseconds(1));
    }
    Backoff normal;
    EXPECT_GE(normal.next(), milliseconds(500));
}

} // namespace
} // namespace qp
