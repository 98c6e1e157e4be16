// Keep-alive "08" requests per second from 50 concurrent bot connections (one load thread, one
// request in flight per connection, like redis-benchmark's clients) against an in-process
// server on a temporary data directory, beside `redis-benchmark -t ping -c 50` against a local
// redis-server started here when Redis is installed. The two take turns in several rounds, so
// that other work on the machine weighs on both alike; the medians and their ratio are printed.
//   bench_server_keepalive [--connections N] [--seconds S] [--rounds R]
#include "bot/KeepAliveLoad.h"
#include "server/network/Server.h"
#include "server/security/PasswordHasher.h"
#include "server/store/Stores.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string capture(const std::string& command) {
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

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A redis-server on a free local port for the duration of the benchmark.
class LocalRedis {
public:
    LocalRedis() {
        if (!onPath("redis-server") || !onPath("redis-benchmark") || !onPath("redis-cli")) {
            return;
        }
        m_port = 20000 + static_cast<int>(::getpid() % 20000);
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string port = std::to_string(m_port);
            ::execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
                     "--appendonly", "no", "--logfile", "/dev/null", static_cast<char*>(nullptr));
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
    }
    bool ready() const { return m_ready; }

    // PING rate with `clients` connections; the faster of the inline and the bulk form counts.
    double pingRate(int clients, long requests) const {
        const std::string out = capture("redis-benchmark -p " + std::to_string(m_port) + " -t ping -c " +
                                        std::to_string(clients) + " -n " + std::to_string(requests) + " -q 2>&1");
        double best = 0;
        const std::regex line(R"((PING_\w+):\s*([0-9.]+) requests per second)");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
            best = std::max(best, std::stod((*it)[2]));
        }
        return best;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_ready = false;
};

} // namespace

int main(int argc, char** argv) {
    int connections = 50;
    double seconds = 2;
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--connections") {
            connections = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--seconds") {
            seconds = std::max(0.5, std::atof(argv[i + 1]));
        } else if (flag == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    spdlog::set_level(spdlog::level::warn);

    std::string pattern = (std::filesystem::temp_directory_path() / "qp-bench-XXXXXX").string();
    const std::string dir = ::mkdtemp(pattern.data());
    {
        // Accounts made directly in the store, all with one hash, to keep the set-up short.
        std::string error;
        auto stores = qp::server::Stores::open(dir, error);
        if (!stores) {
            std::cerr << error << "\n";
            return 1;
        }
        const std::string hash = qp::server::PasswordHasher::hash("secret");
        for (int i = 0; i < connections; ++i) {
            int64_t id = 0;
            const std::string name = "bench" + std::to_string(i);
            stores->accounts.create(name, name + "@bench.test", hash, 0, id);
        }
    }
    qp::server::ServerConfig config;
    config.dataDirectory = dir;
    config.port = 0;
    qp::server::Server server(config);
    std::string error;
    if (!server.start(error)) {
        std::cerr << "server: " << error << "\n";
        return 1;
    }
    server.runInBackground();

    LocalRedis redis;
    std::vector<double> redisRates;
    qp::bot::KeepAliveLoad::Options load;
    load.port = server.port();
    load.measure = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    load.rounds = rounds;
    for (int i = 0; i < connections; ++i) {
        load.accounts.emplace_back("bench" + std::to_string(i), "secret");
    }
    const auto measureRedis = [&] {
        if (redis.ready()) {
            redisRates.push_back(redis.pingRate(connections, static_cast<long>(100000 * seconds)));
        }
    };
    load.betweenRounds = measureRedis;
    const auto result = qp::bot::KeepAliveLoad::run(load);
    measureRedis(); // one Redis turn after each server turn
    server.stop();
    server.wait();
    std::filesystem::remove_all(dir);
    if (!result.error.empty() || result.failed > 0) {
        std::cerr << "load: " << result.error << " (" << result.failed << " connections failed)\n";
    }

    const auto list = [](const std::vector<double>& rates) {
        std::string text;
        for (double r : rates) {
            text += (text.empty() ? "" : " ") + std::to_string(static_cast<long>(r));
        }
        return text;
    };
    const double serverRate = median(result.rates);
    std::cout << "server keep-alive 08, " << connections << " connections: median " << static_cast<long>(serverRate)
              << " req/s (rounds: " << list(result.rates) << ")\n";
    if (!redis.ready()) {
        std::cout << "redis: skipped (redis-server, redis-cli or redis-benchmark is not installed)\n";
        return 0;
    }
    const double redisRate = median(redisRates);
    std::cout << "redis PING, " << connections << " connections: median " << static_cast<long>(redisRate)
              << " req/s (rounds: " << list(redisRates) << ")\n";
    // Each server round is paired with the Redis round right after it: both saw about the same
    // machine. The median of the paired ratios is the figure.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < result.rates.size() && i < redisRates.size(); ++i) {
        if (redisRates[i] > 0) {
            ratios.push_back(result.rates[i] / redisRates[i]);
        }
    }
    std::printf("ratio server / redis PING: %.2f (median of %zu paired rounds; goal >= 0.50)\n", median(ratios),
                ratios.size());
    return 0;
}
