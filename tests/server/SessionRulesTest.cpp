/*
 * Checks the session rules on their own, without a server. CounterWindow accepts each positive
 * counter at most once, in any order, as long as it lies within WIDTH of the highest counter seen,
 * and a stored floor counts as already used. Ticket generation yields distinct 18-character
 * well-formed tickets whose hash does not contain the ticket.
 */
#include "server/session/CounterWindow.h"
#include "server/session/Ticket.h"

#include <gtest/gtest.h>

#include <set>

using qp::server::CounterWindow;

namespace {

TEST(CounterWindow, AcceptsEachCounterOnceInAnyOrderWithinTheWindow) {
    CounterWindow window;
    // The client's queue hands out the newest packet first: 3 may arrive before 1 and 2.
    EXPECT_TRUE(window.accept(3));
    EXPECT_TRUE(window.accept(1));
    EXPECT_TRUE(window.accept(2));
    // Repeats of 2 and 3 are refused, while 4 is new and raises the highest counter to 4.
    EXPECT_FALSE(window.accept(2));
    EXPECT_FALSE(window.accept(3));
    EXPECT_TRUE(window.accept(4));
    EXPECT_EQ(window.highest(), 4);
}

TEST(CounterWindow, RefusesZeroNegativeAndCountersBelowTheWindow) {
    CounterWindow window;
    EXPECT_FALSE(window.accept(0));
    EXPECT_FALSE(window.accept(-5));
    EXPECT_TRUE(window.accept(5000));
    // With 5000 as the highest, 5000 - WIDTH is the first value outside the window; one above it
    // is still accepted.
    EXPECT_FALSE(window.accept(5000 - CounterWindow::WIDTH)); // too old to be told apart
    EXPECT_TRUE(window.accept(5000 - CounterWindow::WIDTH + 1));
    // A jump beyond the window forgets the old bits but keeps refusing everything old.
    EXPECT_TRUE(window.accept(100000));
    // After the jump, 5000 lies far below 100000 - WIDTH and is refused; 99999 is new and inside
    // the window.
    EXPECT_FALSE(window.accept(5000));
    EXPECT_TRUE(window.accept(99999));
}

TEST(CounterWindow, FloorOfAStoredSessionCountsAsUsed) {
    // Built from a stored floor of 57, the window treats 57 and everything below it as used.
    CounterWindow window(57);
    EXPECT_FALSE(window.accept(57));
    EXPECT_FALSE(window.accept(12));
    EXPECT_TRUE(window.accept(58));
}

TEST(Ticket, PositiveDecimalUniqueAndOnlyItsHashIsKept) {
    std::set<qp::ByteSet> seen;
    for (int i = 0; i < 200; ++i) {
        const qp::ByteSet ticket = qp::server::ticket::generate();
        EXPECT_TRUE(qp::server::ticket::wellFormed(ticket)) << ticket;
        EXPECT_EQ(ticket.size(), 18u);
        seen.insert(ticket);
    }
    EXPECT_EQ(seen.size(), 200u);
    const qp::ByteSet ticket = qp::server::ticket::generate();
    EXPECT_EQ(qp::server::ticket::hash(ticket), qp::server::ticket::hash(ticket));
    EXPECT_EQ(qp::server::ticket::hash(ticket).find(ticket), qp::ByteSet::npos);
    // The malformed inputs are empty, zero, a leading zero, a non-digit, a sign, and 20 digits.
    for (const char* bad : {"", "0", "0123", "12a", "-5", "12345678901234567890"}) {
        EXPECT_FALSE(qp::server::ticket::wellFormed(bad)) << bad;
    }
}

} // namespace
