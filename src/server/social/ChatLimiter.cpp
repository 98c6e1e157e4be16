/*
 * Keeps a token bucket per speaker, created full on the speaker's first line; refilling is lazy,
 * worked out from the elapsed time whenever a bucket is touched.
 */
#include "server/social/ChatLimiter.h"

#include <algorithm>
#include <iterator>

namespace qp::server {

void ChatLimiter::refill(Bucket& bucket, Clock::time_point now) const {
    if (now > bucket.at) {
        // Elapsed time divided by the refill period: with burst 5 and refill 2000 ms, 3 s later
        // adds 1.5 lines, capped at burst.
        const double gained = std::chrono::duration<double>(now - bucket.at) / m_refill;
        bucket.lines = std::min<double>(m_burst, bucket.lines + gained);
    }
    bucket.at = now;
}

ChatLimiter::Verdict ChatLimiter::take(int64_t speaker, Clock::time_point now) {
    auto [it, added] = m_buckets.try_emplace(speaker);
    Bucket& bucket = it->second;
    if (added) {
        bucket.lines = m_burst;
        bucket.at = now;
    }
    refill(bucket, now);
    if (bucket.lines >= 1) {
        bucket.lines -= 1;
        // A line that passes ends the run of drops, so the next drop is told again.
        bucket.told = false;
        return Verdict::Pass;
    }
    if (bucket.told) {
        return Verdict::Drop;
    }
    bucket.told = true;
    return Verdict::DropAndTell;
}

void ChatLimiter::forgetIdle(Clock::time_point now) {
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        refill(it->second, now);
        // A full bucket behaves like a fresh one, so erasing it changes no later verdict.
        it = it->second.lines >= m_burst ? m_buckets.erase(it) : std::next(it);
    }
}

} // namespace qp::server
