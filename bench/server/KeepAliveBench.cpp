// Keep-alive "08" requests per second from 50 concurrent bot connections (one load thread, one
// request in flight per connection, like redis-benchmark's clients) against an in-process
// server on a temporary data directory, beside `redis-benchmark -t ping -c 50` against a local
// redis-server started here when Redis is installed. The two take turns in several rounds, so
// that other work on the machine weighs on both alike; the medians and their ratio are printed.
//   bench_server_keepalive [--connections N] [--seconds S] [--rounds R]
#include "bot/KeepAliveLoad.h"
#include "common/Flags.h"
#include "common/LocalRedis.h"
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

using qp::bench::LocalRedis;
using qp::bench::median;

int main(int argc, char** argv) {
    int connections = 50;
    double seconds = 2;
    int rounds = 7;
    qp::bench::readFlag(argc, argv, "--connections", connections, 1);
    qp::bench::readFlag(argc, argv, "--seconds", seconds, 0.5);
    qp::bench::readFlag(argc, argv, "--rounds", rounds, 1);
    spdlog::set_level(spdlog::level::warn);

    const std::string dir = qp::bench::scratchDirectory();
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
    // Every bot logs in at once from this one address.
    config.hashLimits.perAddress = config.hashLimits.total = 2 * connections;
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
            redisRates.push_back(redis.rate("ping", connections, static_cast<long>(100000 * seconds)));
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
