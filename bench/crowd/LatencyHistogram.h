#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qp::bench {

// Latencies in milliseconds, counted in buckets (10 us up to 100 ms, 1 ms up to 100 s), so that
// millions of samples cost a fixed amount of memory. Percentiles are a bucket's upper edge.
class LatencyHistogram {
public:
    void add(double ms) {
        ++m_count;
        m_max = std::max(m_max, ms);
        std::size_t bucket;
        if (ms < FINE_LIMIT_MS) {
            bucket = static_cast<std::size_t>(std::max(0.0, ms) / FINE_MS);
        } else {
            bucket = FINE_BUCKETS + std::min<std::size_t>(static_cast<std::size_t>((ms - FINE_LIMIT_MS) / COARSE_MS),
                                                          COARSE_BUCKETS - 1);
        }
        ++m_buckets[bucket];
    }
    uint64_t count() const { return m_count; }
    double max() const { return m_max; }
    // The latency below which `fraction` of the samples lie.
    double percentile(double fraction) const {
        if (m_count == 0) {
            return 0;
        }
        const auto wanted = static_cast<uint64_t>(fraction * static_cast<double>(m_count - 1)) + 1;
        uint64_t seen = 0;
        for (std::size_t i = 0; i < m_buckets.size(); ++i) {
            seen += m_buckets[i];
            if (seen >= wanted) {
                const double upper =
                    i < FINE_BUCKETS ? (i + 1) * FINE_MS : FINE_LIMIT_MS + (i - FINE_BUCKETS + 1) * COARSE_MS;
                return std::min(upper, m_max);
            }
        }
        return m_max;
    }

private:
    static constexpr double FINE_MS = 0.01;
    static constexpr double FINE_LIMIT_MS = 100;
    static constexpr std::size_t FINE_BUCKETS = 10000;
    static constexpr double COARSE_MS = 1;
    static constexpr std::size_t COARSE_BUCKETS = 100000;

    std::vector<uint64_t> m_buckets = std::vector<uint64_t>(FINE_BUCKETS + COARSE_BUCKETS, 0);
    uint64_t m_count = 0;
    double m_max = 0;
};

} // namespace qp::bench
