#include "server/account/AccountRules.h"
#include "server/security/HashBudget.h"
#include "server/security/LoginThrottle.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace rules = qp::server::accountRules;
using qp::ByteSet;
using qp::gbk;
using qp::server::LoginThrottle;
using namespace std::chrono_literals;

namespace {

TEST(AccountRules, NameAlphabet) {
    const struct {
        ByteSet name;
        bool ok;
    } cases[] = {
        {"ab_1", true},
        {"Z9[\\]^_`", true},
        {"", false},
        {"a b", false},
        {"a@b", false},
        {gbk("道友"), false},
        {ByteSet(32, 'a'), true},
        {ByteSet(33, 'a'), false},
        {ByteSet("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::validName(c.name), c.ok) << c.name;
    }
}

TEST(AccountRules, EmailNeedsAtSignAndFullStopAsCharacters) {
    EXPECT_TRUE(rules::validEmail("a@b.c"));
    EXPECT_TRUE(rules::validEmail("x.y@z")); // any order
    EXPECT_TRUE(rules::validEmail(gbk("道友@青萍.中国")));
    EXPECT_FALSE(rules::validEmail("ab.c"));
    EXPECT_FALSE(rules::validEmail("a@bc"));
    EXPECT_FALSE(rules::validEmail(""));
    // 0x81 0x40 is one GBK character whose trail byte is "@": no at sign in it.
    EXPECT_FALSE(rules::validEmail(ByteSet("\x81\x40x.y", 5)));
    // Not GBK at all.
    EXPECT_FALSE(rules::validEmail(ByteSet("a@b.\xFF", 5)));
    EXPECT_FALSE(rules::validEmail(ByteSet(120, 'a') + "@b.cdefghi"));
}

TEST(AccountRules, PasswordIsNonEmptyGbkText) {
    EXPECT_TRUE(rules::validPassword("x"));
    EXPECT_TRUE(rules::validPassword(gbk("密码")));
    EXPECT_FALSE(rules::validPassword(""));
    EXPECT_FALSE(rules::validPassword(ByteSet("\xFF\xFF", 2)));
    EXPECT_FALSE(rules::validPassword(ByteSet(129, 'p')));
}

TEST(AccountRules, CaseKeyFoldsAsciiLettersOnly) {
    EXPECT_EQ(rules::caseKey("Alice@QP.Test"), "alice@qp.test");
    // "\x81\x41" and "\x81\x61" are two different GBK characters whose trail bytes look like A and a.
    EXPECT_EQ(rules::caseKey("X\x81\x41Y"), "x\x81\x41y");
    EXPECT_NE(rules::caseKey("\x81\x41"), rules::caseKey("\x81\x61"));
}

TEST(LoginThrottle, DelayGrowsAfterFreeFailuresUpToTheCapAndIsForgotten) {
    LoginThrottle::Policy policy;
    policy.freeFailures = 2;
    policy.firstDelay = 100ms;
    policy.maxDelay = 350ms;
    policy.forgetAfter = std::chrono::minutes(10);
    LoginThrottle throttle(policy);
    auto now = LoginThrottle::Clock::now();
    const std::string here = "10.0.0.1";
    const std::chrono::milliseconds expected[] = {0ms, 0ms, 100ms, 200ms, 350ms, 350ms};
    for (const auto delay : expected) {
        EXPECT_EQ(throttle.reserve("alice", here, now), delay);
        now += delay; // one attempt at a time, each after its wait
        throttle.failed("alice", here, now);
    }
    EXPECT_EQ(throttle.reserve("bob", here, now), 0ms); // other accounts are not affected
    throttle.released("bob", here);
    EXPECT_EQ(throttle.reserve("alice", here, now + std::chrono::minutes(11)), 0ms);
    throttle.released("alice", here);

    for (int i = 0; i < 3; ++i) {
        throttle.reserve("carol", here, now);
        throttle.failed("carol", here, now);
    }
    EXPECT_GT(throttle.reserve("carol", here, now), 0ms);
    throttle.succeeded("carol", here);
    EXPECT_EQ(throttle.reserve("carol", here, now), 0ms);
}

TEST(LoginThrottle, ParallelAttemptsQueueBehindTheDelayAndOthersAddressesAreNotSlowed) {
    LoginThrottle::Policy policy; // 3 free, 0.5 s doubling to 8 s, 8 waiting at most
    LoginThrottle throttle(policy);
    const auto now = LoginThrottle::Clock::now();
    const std::string attacker = "10.0.0.66";
    for (int i = 0; i < 7; ++i) {
        throttle.reserve("alice", attacker, now);
        throttle.failed("alice", attacker, now);
    }
    // A burst at one instant: each waits a full delay behind the one before it.
    std::chrono::milliseconds previous{0};
    for (int i = 0; i < policy.maxWaiting; ++i) {
        const auto wait = throttle.reserve("alice", attacker, now);
        ASSERT_TRUE(wait);
        EXPECT_GE(*wait, previous + policy.maxDelay) << i;
        previous = *wait;
    }
    EXPECT_FALSE(throttle.reserve("alice", attacker, now)); // beyond the queue: refused at once
    // The owner, from elsewhere, is not kept waiting by the attacker's failures.
    EXPECT_EQ(throttle.reserve("alice", "10.0.0.7", now), 0ms);
    throttle.succeeded("alice", "10.0.0.7");

    // One address trying many accounts is slowed down as well.
    LoginThrottle spray(policy);
    std::chrono::milliseconds last{0};
    for (int i = 0; i <= policy.addressFreeFailures; ++i) {
        const ByteSet account = "user" + std::to_string(i);
        last = spray.reserve(account, attacker, now).value_or(0ms);
        spray.failed(account, attacker, now);
    }
    EXPECT_GT(last, 0ms);
}

TEST(HashBudget, LimitsPerConnectionPerAddressAndInTotalAndGivesPlacesBack) {
    qp::server::HashBudget budget({2, 3, 4});
    const int a = 0, b = 0, c = 0; // three connections
    auto a1 = budget.take(&a, "x"), a2 = budget.take(&a, "x");
    EXPECT_TRUE(a1 && a2);
    EXPECT_FALSE(budget.take(&a, "x")); // per connection
    auto b1 = budget.take(&b, "x");
    EXPECT_TRUE(b1);
    EXPECT_FALSE(budget.take(&b, "x")); // per address
    auto c1 = budget.take(&c, "y");
    EXPECT_TRUE(c1);
    EXPECT_FALSE(budget.take(&c, "y")); // in total
    a1.reset();
    EXPECT_EQ(budget.inHand(), 3);
    EXPECT_TRUE(budget.take(&c, "y"));
}

} // namespace
