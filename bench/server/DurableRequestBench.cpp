// Requests that commit, over the wire: 50 bot connections of logged-in players (one load
// thread, one request in flight per connection, like redis-benchmark's clients) each changing
// its character's body picture ("61") again and again against an in-process server (the reply
// comes after the commit, synchronous=FULL), beside `redis-benchmark -t set -c 50` against a
// local redis-server with appendonly yes and appendfsync always. The two take turns in several
// rounds; the medians and the median of the paired ratios are printed.
//   bench_server_durable_requests [--connections N] [--seconds S] [--rounds R]
#include "bot/KeepAliveLoad.h"
#include "common/Flags.h"
#include "common/LocalRedis.h"
#include "common/SeedPlayers.h"
#include "protocol/Separators.h"
#include "server/network/Server.h"
#include "server/security/PasswordHasher.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using qp::bench::LocalRedis;
using qp::bench::median;

int main(int argc, char** argv) {
    int connections = 50;
    double seconds = 2;
    int rounds = 5;
    qp::bench::readFlag(argc, argv, "--connections", connections, 1);
    qp::bench::readFlag(argc, argv, "--seconds", seconds, 0.5);
    qp::bench::readFlag(argc, argv, "--rounds", rounds, 1);
    spdlog::set_level(spdlog::level::warn);

    const std::string dir = qp::bench::scratchDirectory();
    std::string error;
    // One hash for every account keeps the set-up short.
    if (qp::bench::seedPlayers(dir, static_cast<std::size_t>(connections), {"qingping_town"}, error,
                               qp::server::PasswordHasher::hash("secret"))
            .empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    qp::server::ServerConfig config;
    config.dataDirectory = dir;
    config.port = 0;
    config.hashLimits.perAddress = config.hashLimits.total = 2 * connections; // every bot logs in at once
    qp::server::Server server(config);
    if (!server.start(error)) {
        std::cerr << "server: " << error << "\n";
        return 1;
    }
    server.runInBackground();

    LocalRedis redis(true);
    std::vector<double> redisRates;
    qp::bot::KeepAliveLoad::Options load;
    load.port = server.port();
    load.measure = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    load.rounds = rounds;
    for (int i = 0; i < connections; ++i) {
        load.accounts.emplace_back("bench" + std::to_string(i), "secret");
    }
    // Each request names another picture, so that every one is a change to store.
    load.code = "61";
    load.data = [](qp::ByteView id, int64_t n) {
        qp::ByteSet data(id);
        data.append(qp::separators::FIELD_SEPARATOR).append("http://pictures.test/body/" + std::to_string(n) + ".png");
        return data;
    };
    const auto measureRedis = [&] {
        if (redis.ready()) {
            redisRates.push_back(redis.rate("set", connections, static_cast<long>(30000 * seconds)));
        }
    };
    load.betweenRounds = measureRedis;
    const auto result = qp::bot::KeepAliveLoad::run(load);
    measureRedis();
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
    std::cout << "server body-picture changes 61, " << connections << " connections: median "
              << static_cast<long>(median(result.rates)) << " commits/s (rounds: " << list(result.rates) << ")\n";
    if (!redis.ready()) {
        std::cout << "redis: skipped (redis-server, redis-cli or redis-benchmark is not installed)\n";
        return 0;
    }
    std::cout << "redis SET, appendfsync always, " << connections << " connections: median "
              << static_cast<long>(median(redisRates)) << " req/s (rounds: " << list(redisRates) << ")\n";
    std::vector<double> ratios;
    for (std::size_t i = 0; i < result.rates.size() && i < redisRates.size(); ++i) {
        if (redisRates[i] > 0) {
            ratios.push_back(result.rates[i] / redisRates[i]);
        }
    }
    std::printf("ratio server / redis SET: %.2f (median of %zu paired rounds; goal >= 0.50)\n", median(ratios),
                ratios.size());
    return 0;
}
