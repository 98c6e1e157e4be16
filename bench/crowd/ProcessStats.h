#pragma once

#include <map>
#include <string>
#include <sys/types.h>

namespace qp::bench {

// What another process costs, from /proc: CPU seconds per thread (user + system) and memory.
struct ProcessStats {
    // Thread name and id ("qp-net 1234") -> CPU seconds so far.
    std::map<std::string, double> threadSeconds;
    long rssKb = 0;
    long peakRssKb = 0;

    static ProcessStats of(pid_t pid);
};

} // namespace qp::bench
