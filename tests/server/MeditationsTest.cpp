// The book of offered meditations on a clock the test turns: what an offer repeats, when a
// final request may take an attempt, and that a granted attempt cannot be taken again.
#include "server/cultivation/Meditations.h"

#include <gtest/gtest.h>

using namespace qp::server;
using namespace std::chrono_literals;
using Purpose = Meditations::Purpose;

namespace {

class MeditationsTest : public ::testing::Test {
protected:
    MeditationsTest() : book([this] { return now; }) {}

    // A meditation of 30 points at 7 a second (5 s), 1 s of slack, a 60 s cooldown.
    Meditations::Attempt offer(int64_t target, bool success, Purpose purpose = Purpose::BreakTechnique) {
        Meditations::Offer o;
        o.target = target;
        o.total = 30;
        o.step = 7;
        o.slack = 1000ms;
        o.cooldown = 60s;
        o.keep = 3600s;
        return book.offer(PLAYER, purpose, o, [this, success] {
            ++rolls;
            return success;
        });
    }

    static constexpr int64_t PLAYER = 7;
    Meditations::Clock::time_point now{};
    Meditations book;
    int rolls = 0;
};

TEST_F(MeditationsTest, ASuccessIsTakenOnceForItsTargetAndNotBeforeItsTime) {
    EXPECT_TRUE(offer(3, true).success);
    const struct {
        std::chrono::milliseconds at;
        int64_t target;
        bool taken;
    } finals[] = {
        {0ms, 3, false},    // at once
        {3999ms, 3, false}, // 5 s less the slack is 4 s
        {4000ms, 4, false}, // another slot
        {4000ms, 3, true},  // due
        {4001ms, 3, false}, // being granted
    };
    for (const auto& f : finals) {
        now = Meditations::Clock::time_point{} + f.at;
        EXPECT_EQ(book.claim(PLAYER, Purpose::BreakTechnique, f.target), f.taken) << f.at.count() << " " << f.target;
    }
    book.release(PLAYER, Purpose::BreakTechnique); // the store refused: it may be asked for again
    EXPECT_TRUE(book.claim(PLAYER, Purpose::BreakTechnique, 3));
    book.grant(PLAYER, Purpose::BreakTechnique);
    EXPECT_FALSE(book.claim(PLAYER, Purpose::BreakTechnique, 3)) << "a granted success is not replayed";
    EXPECT_FALSE(book.claim(PLAYER + 1, Purpose::BreakTechnique, 3)) << "nor taken by another player";
    EXPECT_EQ(rolls, 1);
}

TEST_F(MeditationsTest, AskingAgainRepeatsAFailureUntilTheCooldownAndAPendingSuccessForItsTarget) {
    EXPECT_FALSE(offer(3, false).success);
    // Within the meditation and the cooldown after it, any target gets the same failure.
    for (const auto at : {1s, 64s}) {
        now = Meditations::Clock::time_point{} + at;
        EXPECT_FALSE(offer(5, true).success);
        EXPECT_FALSE(book.claim(PLAYER, Purpose::BreakTechnique, 3));
    }
    EXPECT_EQ(rolls, 1);
    now = Meditations::Clock::time_point{} + 65s;
    const auto fresh = offer(3, true);
    EXPECT_TRUE(fresh.success);
    EXPECT_EQ(rolls, 2);

    // A pending success is repeated, with its time, for its own target; another target rolls.
    now += 2s;
    offer(3, false);
    EXPECT_EQ(rolls, 2);
    EXPECT_FALSE(book.claim(PLAYER, Purpose::BreakTechnique, 3)) << "asking again does not shorten it";
    now += 2s;
    EXPECT_TRUE(book.claim(PLAYER, Purpose::BreakTechnique, 3));
    book.release(PLAYER, Purpose::BreakTechnique);
    offer(4, true);
    EXPECT_EQ(rolls, 3);
    EXPECT_FALSE(book.claim(PLAYER, Purpose::BreakTechnique, 3));

    // Purposes do not share attempts; an unclaimed success lapses after an hour.
    EXPECT_FALSE(offer(0, false, Purpose::CreateDao).success);
    now += 3605s;
    EXPECT_FALSE(book.claim(PLAYER, Purpose::BreakTechnique, 4));
}

} // namespace
