#pragma once

#include "text/ByteSet.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

namespace qp::server {

struct LoginThrottlePolicy {
    // Failures of one account from one address before its attempts are slowed down.
    int freeFailures = 3;
    // Failures from one address (any account) before its attempts are slowed down.
    int addressFreeFailures = 20;
    std::chrono::milliseconds firstDelay{500};
    std::chrono::milliseconds maxDelay{8000};
    std::chrono::minutes forgetAfter{15};
    // Attempts waiting at once behind a budget's delay; more are refused at once.
    int maxWaiting = 8;
};

// Slows down repeated failed logins. Two budgets apply to each attempt: that of the account from
// the attempt's address, and that of the address over all accounts. After a budget's free
// failures every further attempt waits a delay that doubles with each failure, up to a cap.
// An attempt reserves its turn before its password is checked, and counts as a failure while it
// waits, so attempts sent together queue one delay behind another instead of all passing at once.
// Failures of others (from other addresses) never slow the owner's login down. Failures are
// forgotten after a quiet period; a successful login clears its account-and-address budget.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Policy = LoginThrottlePolicy;

    explicit LoginThrottle(Policy policy) : m_policy(policy) {}

    // Reserves the turn of an attempt: how long it waits before its password is checked, or
    // nothing when too many attempts wait already. Every reservation ends with failed(),
    // succeeded() or released().
    std::optional<std::chrono::milliseconds> reserve(ByteView account, const std::string& address,
                                                     Clock::time_point now);
    // A wrong password or unknown account; returns the failures of the account from the address.
    int failed(ByteView account, const std::string& address, Clock::time_point now);
    void succeeded(ByteView account, const std::string& address);
    // Neither: the attempt could not be decided (the database failed).
    void released(ByteView account, const std::string& address);

private:
    struct Record {
        int failures = 0;
        int waiting = 0;
        Clock::time_point last;
        Clock::time_point nextTurn;
    };
    std::chrono::milliseconds delay(int failures, int free) const;
    Record& record(const ByteSet& key, Clock::time_point now);
    void prune(Clock::time_point now);

    Policy m_policy;
    std::unordered_map<ByteSet, Record> m_records; // "a" + address, or "p" + address + NUL + account
};

} // namespace qp::server
