#include "server/account/AccountRules.h"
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
        {"ab_1", true},          {"Z9[\\]^_`", true},     {"", false},
        {"a b", false},          {"a@b", false},          {gbk("道友"), false},
        {ByteSet(32, 'a'), true}, {ByteSet(33, 'a'), false}, {ByteSet("a\0b", 3), false},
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

TEST(LoginThrottle, DelayGrowsAfterFreeFailuresUpToTheCapAndIsForgotten) {
    LoginThrottle::Policy policy;
    policy.freeFailures = 2;
    policy.firstDelay = 100ms;
    policy.maxDelay = 350ms;
    policy.forgetAfter = std::chrono::minutes(10);
    LoginThrottle throttle(policy);
    auto now = LoginThrottle::Clock::now();
    const std::chrono::milliseconds expected[] = {0ms, 0ms, 100ms, 200ms, 350ms, 350ms};
    for (const auto delay : expected) {
        EXPECT_EQ(throttle.delayFor("alice", now), delay);
        throttle.failed("alice", now);
    }
    EXPECT_EQ(throttle.delayFor("bob", now), 0ms); // other accounts are not affected
    EXPECT_EQ(throttle.delayFor("alice", now + std::chrono::minutes(11)), 0ms);

    throttle.failed("carol", now);
    throttle.failed("carol", now);
    throttle.failed("carol", now);
    EXPECT_GT(throttle.delayFor("carol", now), 0ms);
    throttle.succeeded("carol");
    EXPECT_EQ(throttle.delayFor("carol", now), 0ms);
}

} // namespace
