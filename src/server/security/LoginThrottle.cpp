#include "server/security/LoginThrottle.h"

#include <algorithm>

namespace qp::server {

std::chrono::milliseconds LoginThrottle::delayFor(ByteView account, Clock::time_point now) {
    const auto it = m_records.find(ByteSet(account));
    if (it == m_records.end()) {
        return std::chrono::milliseconds(0);
    }
    if (now - it->second.last > m_policy.forgetAfter) {
        m_records.erase(it);
        return std::chrono::milliseconds(0);
    }
    const int over = it->second.failures - m_policy.freeFailures;
    if (over < 0) {
        return std::chrono::milliseconds(0);
    }
    auto delay = m_policy.firstDelay;
    for (int i = 0; i < over && delay < m_policy.maxDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, m_policy.maxDelay);
}

int LoginThrottle::failed(ByteView account, Clock::time_point now) {
    if (m_records.size() > 10000) {
        prune(now);
    }
    Record& record = m_records[ByteSet(account)];
    if (record.failures > 0 && now - record.last > m_policy.forgetAfter) {
        record.failures = 0;
    }
    ++record.failures;
    record.last = now;
    return record.failures;
}

void LoginThrottle::succeeded(ByteView account) { m_records.erase(ByteSet(account)); }

void LoginThrottle::prune(Clock::time_point now) {
    std::erase_if(m_records, [&](const auto& entry) { return now - entry.second.last > m_policy.forgetAfter; });
}

} // namespace qp::server
