#pragma once

#include "text/ByteSet.h"

#include <chrono>
#include <unordered_map>

namespace qp::server {

struct LoginThrottlePolicy {
    int freeFailures = 3;
    std::chrono::milliseconds firstDelay{500};
    std::chrono::milliseconds maxDelay{8000};
    std::chrono::minutes forgetAfter{15};
};

// Slows down repeated failed logins of one account: after a few free failures, every further
// attempt waits a delay that doubles with each failure, up to a cap, so guessing gets slow while
// the owner is never locked out for good. Failures are forgotten after a quiet period or at
// the next successful login.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    using Policy = LoginThrottlePolicy;

    explicit LoginThrottle(Policy policy) : m_policy(policy) {}

    // How long the next attempt for `account` waits before its password is checked.
    std::chrono::milliseconds delayFor(ByteView account, Clock::time_point now);
    // Records a failure; returns the number of failures counted so far.
    int failed(ByteView account, Clock::time_point now);
    void succeeded(ByteView account);

private:
    struct Record {
        int failures = 0;
        Clock::time_point last;
    };
    void prune(Clock::time_point now);

    Policy m_policy;
    std::unordered_map<ByteSet, Record> m_records;
};

} // namespace qp::server
