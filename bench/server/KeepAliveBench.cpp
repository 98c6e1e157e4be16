// Keep-alive "08" requests per second from 50 concurrent bot connections (one load thread, one
// request in flight per connection, like redis-benchmark's clients) against an in-process
// server (temporary data directory), then `redis-benchmark -t ping -c 50` against a local
// redis-server started here, when both are installed; prints both rates and their ratio.
//   bench_server_keepalive [--connections N] [--seconds S]
#include "bot/KeepAliveLoad.h"
#include "server/network/Server.h"
#include "server/security/PasswordHasher.h"
#include "server/store/Stores.h"

#include <spdlog/spdlog.h>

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

namespace {

using Clock = std::chrono::steady_clock;

bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a command and returns what it printed on stdout.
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

double serverRate(int connections, double seconds) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-bench-XXXXXX").string();
    const std::string dir = ::mkdtemp(pattern.data());
    {
        // Accounts made directly in the store, all with one hash, to keep the set-up short.
        std::string error;
        auto stores = qp::server::Stores::open(dir, error);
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
        return 0;
    }
    server.runInBackground();

    qp::bot::KeepAliveLoad::Options load;
    load.port = server.port();
    load.measure = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (int i = 0; i < connections; ++i) {
        load.accounts.emplace_back("bench" + std::to_string(i), "secret");
    }
    const auto result = qp::bot::KeepAliveLoad::run(load);
    server.stop();
    server.wait();
    std::filesystem::remove_all(dir);
    if (!result.error.empty() || result.failed > 0) {
        std::cerr << "load: " << result.error << " (" << result.failed << " connections failed)\n";
    }
    return result.rate();
}

// PING rate of a local redis-server (started and stopped here); 0 when Redis is not installed.
double redisRate(int connections, long requests) {
    if (!onPath("redis-server") || !onPath("redis-benchmark")) {
        return 0;
    }
    const int port = 20000 + static_cast<int>(::getpid() % 20000);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string portText = std::to_string(port);
        ::execlp("redis-server", "redis-server", "--port", portText.c_str(), "--bind", "127.0.0.1", "--save", "",
                 "--appendonly", "no", "--logfile", "/dev/null", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    const std::string ping = "redis-cli -p " + std::to_string(port) + " ping 2>/dev/null";
    for (int i = 0; i < 100 && capture(ping).find("PONG") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string out = capture("redis-benchmark -p " + std::to_string(port) + " -t ping -c " +
                                    std::to_string(connections) + " -n " + std::to_string(requests) + " -q 2>&1");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // "PING_INLINE: 81566.07 requests per second, ..." and "PING_MBULK: ..."; the faster one counts.
    double best = 0;
    const std::regex line(R"((PING_\w+):\s*([0-9.]+) requests per second)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        const double rate = std::stod((*it)[2]);
        std::cout << "redis " << (*it)[1] << ": " << static_cast<long>(rate) << " req/s\n";
        best = std::max(best, rate);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    int connections = 50;
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--connections") {
            connections = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--seconds") {
            seconds = std::max(0.5, std::atof(argv[i + 1]));
        }
    }
    spdlog::set_level(spdlog::level::warn);
    const double server = serverRate(connections, seconds);
    std::cout << "server keep-alive 08: " << static_cast<long>(server) << " req/s (" << connections
              << " connections, " << seconds << " s)\n";
    const double redis = redisRate(connections, std::max<long>(100000, static_cast<long>(server * seconds)));
    if (redis <= 0) {
        std::cout << "redis: skipped (redis-server or redis-benchmark is not installed)\n";
        return 0;
    }
    std::printf("ratio server / redis PING: %.2f (goal >= 0.50)\n", server / redis);
    return 0;
}
