/*
 * Checks four things about the session: its hide transform gives the value back when applied
 * twice, its token and ticket start empty and can be set, and its request counter hands out
 * unique, gapless numbers across threads that stop at the top of the range.
 */
#include "app/SessionState.h"

#include "net/PayloadCipher.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace {

using qp::ByteSet;
using qp::SessionState;

TEST(SessionState, HidingTwiceGivesTheValueBack) {
    // The cases cover an empty value, high bytes and a value with an embedded zero byte. That last
    // value is built with an explicit length of 3 so it is not cut at the zero.
    const ByteSet values[] = {"", "1", "123456789", ByteSet("\xD6\xD0\xCE\xC4"), ByteSet("a\0b", 3)};
    for (const ByteSet& value : values) {
        const ByteSet hidden = SessionState::hide(value);
        EXPECT_EQ(hidden.size(), value.size());
        // Hiding an empty value yields an empty value, so only non-empty values must change.
        if (!value.empty()) {
            EXPECT_NE(hidden, value);
        }
        EXPECT_EQ(SessionState::hide(hidden), value);
    }
    // RC4 keyed with the local password, as dx.dxx is.
    EXPECT_EQ(SessionState::hide("12345"), qp::PayloadCipher::encrypt("12345", "q.m.r.t.b.z.4.2.7"));
}

TEST(SessionState, TokenAndTicketStartEmptyAndComeBackPlain) {
    SessionState session;
    EXPECT_EQ(session.sessionTokenText(), "");
    EXPECT_EQ(session.serverTicketText(), "");
    EXPECT_FALSE(session.loggedIn);
    // A fresh session has handed out no request numbers yet.
    EXPECT_EQ(session.requestCounter(), 0);
    EXPECT_EQ(session.server.port, 18920);
    session.setSessionToken("10001");
    session.setServerTicket("987654321x");
    EXPECT_EQ(session.sessionTokenText(), "10001");
    EXPECT_EQ(session.serverTicketText(), "987654321x");
}

// Four threads take 2000 numbers each. Once sorted, the 8000 values must be exactly 1 to 8000, so
// any repeat, any gap or a first value other than 1 fails.
TEST(SessionState, ConcurrentCountersNeverRepeat) {
    SessionState session;
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < kEach; ++n) {
                seen[t].push_back(session.nextRequestCounter());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::vector<int> all;
    for (const auto& values : seen) {
        all.insert(all.end(), values.begin(), values.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), std::size_t{kThreads * kEach});
    for (std::size_t n = 0; n < all.size(); ++n) {
        ASSERT_EQ(all[n], static_cast<int>(n) + 1);
    }
}

TEST(SessionState, TheCounterStopsAtTheTopOfItsRange) {
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    // Starting one below the top, the first advance reaches the top and the second stays there.
    std::atomic<int32_t> counter{top - 1};
    EXPECT_EQ(SessionState::advanceCounter(counter), top);
    EXPECT_EQ(SessionState::advanceCounter(counter), top); // never wraps to a negative number
    EXPECT_EQ(counter.load(), top);
}

} // namespace
