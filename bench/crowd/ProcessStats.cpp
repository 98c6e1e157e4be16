/*
 * Reads a process's CPU time per thread and its memory use from /proc. Each entry under the task
 * directory is one thread; its stat file gives user and system clock ticks, which are summed and
 * divided by the tick rate. The status file supplies resident and peak resident size in kB.
 */
#include "ProcessStats.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qp::bench {
namespace {

long statusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matching only at position 0 means the line must start with the field name and its colon;
        // atol skips the padding and stops at " kB".
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    // A missing file or field gives 0.
    return 0;
}

} // namespace

ProcessStats ProcessStats::of(pid_t pid) {
    ProcessStats stats;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream file(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // "tid (name) state ppid ..."; utime and stime are fields 14 and 15.
        const auto open = text.find('(');
        // The search runs from the end because a thread name may itself contain ')' or spaces.
        const auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        // Skipping ") " makes the stream start at the state, which is field 3.
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) {
                utime = std::atol(field.c_str());
            } else if (i == 15) {
                stime = std::atol(field.c_str());
            }
        }
        // Joining the name with the thread id keeps threads that share a name apart.
        stats.threadSeconds[name + " " + task.path().filename().string()] = static_cast<double>(utime + stime) / ticks;
    }
    stats.rssKb = statusKb(pid, "VmRSS");
    stats.peakRssKb = statusKb(pid, "VmHWM");
    return stats;
}

} // namespace qp::bench
