#pragma once

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace qp::server {

// Keeps a warning that peers can trigger at will from filling the log: the first one is
// written, the others within the interval are only counted, and the first one after it is
// written with that count. One throttle per kind of warning; any thread.
class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogThrottle(std::chrono::milliseconds interval = std::chrono::seconds(5)) : m_interval(interval) {}

    // True when this occurrence is to be written; `suppressed` is then how many were not
    // written since the last one that was.
    bool admit(uint64_t& suppressed, Clock::time_point now = Clock::now());

    template <typename... Args> void warn(spdlog::format_string_t<Args...> format, Args&&... args) {
        uint64_t suppressed = 0;
        if (!admit(suppressed)) {
            return;
        }
        if (suppressed == 0) {
            spdlog::warn(format, std::forward<Args>(args)...);
        } else {
            spdlog::warn("{} ({} more like it not shown)", fmt::format(format, std::forward<Args>(args)...),
                         suppressed);
        }
    }

private:
    std::chrono::milliseconds m_interval;
    std::mutex m_lock;
    bool m_written = false;
    Clock::time_point m_lastWritten;
    uint64_t m_suppressed = 0;
};

} // namespace qp::server
