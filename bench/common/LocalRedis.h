#pragma once

// A redis-server on a free local port for the duration of a benchmark, and the few shell helpers
// the benchmarks share to drive redis-benchmark beside them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qp::bench {

inline bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    return out;
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class LocalRedis {
public:
    // `durable`: every write is in the append-only file and synced before its reply
    // (appendonly yes, appendfsync always), in a temporary directory.
    explicit LocalRedis(bool durable = false) {
        if (!onPath("redis-server") || !onPath("redis-benchmark") || !onPath("redis-cli")) {
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "qp-redis-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        m_port = 20000 + static_cast<int>(::getpid() % 20000);
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string port = std::to_string(m_port);
            ::execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
                     "--dir", m_dir.c_str(), "--appendonly", durable ? "yes" : "no", "--appendfsync",
                     durable ? "always" : "everysec", "--logfile", "/dev/null", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        const std::string ping = "redis-cli -p " + std::to_string(m_port) + " ping 2>/dev/null";
        for (int i = 0; i < 100; ++i) {
            if (capture(ping).find("PONG") != std::string::npos) {
                m_ready = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~LocalRedis() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }
    LocalRedis(const LocalRedis&) = delete;
    LocalRedis& operator=(const LocalRedis&) = delete;

    bool ready() const { return m_ready; }

    // Requests per second of `redis-benchmark -t TESTS` with `clients` connections; the fastest
    // of the forms it reports counts (PING_INLINE and PING_MBULK for "ping").
    double rate(const std::string& tests, int clients, long requests) const {
        const std::string out = capture("redis-benchmark -p " + std::to_string(m_port) + " -t " + tests + " -c " +
                                        std::to_string(clients) + " -n " + std::to_string(requests) + " -q 2>&1");
        double best = 0;
        const std::regex line(R"(([A-Z_]+):\s*([0-9.]+) requests per second)");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
            best = std::max(best, std::stod((*it)[2]));
        }
        return best;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_ready = false;
    std::string m_dir;
};

} // namespace qp::bench
