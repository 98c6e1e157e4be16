#pragma once

#include <chrono>
#include <cstdint>
#include <unordered_map>

namespace qp::server {

// How fast each speaker may chat: a bucket of `burst` lines that refills by one line every
// `refill`. A line beyond it is dropped; the first line dropped in a row is the one the speaker
// is told about.
class ChatLimiter {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Pass, DropAndTell, Drop };

    ChatLimiter(int burst, std::chrono::milliseconds refill) : m_burst(burst), m_refill(refill) {}

    Verdict take(int64_t speaker, Clock::time_point now = Clock::now());
    // Speakers idle long enough to have a full bucket are forgotten.
    void forgetIdle(Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double lines = 0;
        Clock::time_point at;
        bool told = false;
    };
    void refill(Bucket& bucket, Clock::time_point now) const;

    int m_burst;
    std::chrono::milliseconds m_refill;
    std::unordered_map<int64_t, Bucket> m_buckets;
};

} // namespace qp::server
