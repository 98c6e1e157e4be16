// Committed writes per second through the server's store (StoreQueue on its own thread,
// synchronous=FULL: a reply is sent only after its write is on disk) from 50 concurrent writers,
// each with one write in flight like redis-benchmark's clients, beside `redis-benchmark -t set
// -c 50` against a local redis-server with appendonly yes and appendfsync always (each SET is
// synced before its reply). Both group the writes that arrive together into one sync. Each
// write stores a session's request-counter floor, as the server does for every logged-in session.
// The two take turns in several rounds; the medians and the median of the paired ratios are
// printed.
//   bench_store_durable [--writers N] [--seconds S] [--rounds R]
#include "common/Flags.h"
#include "common/LocalRedis.h"
#include "net/Asio.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using qp::bench::LocalRedis;
using qp::bench::median;
using namespace qp::server;

namespace {

struct Writers {
    StoreQueue& queue;
    std::vector<int64_t> sessions;
    std::vector<int64_t> floors;
    std::atomic<long> committed{0};
    std::atomic<long> failed{0};
    std::atomic<bool> stopping{false};

    void next(std::size_t writer) {
        if (stopping) {
            return;
        }
        const int64_t id = sessions[writer];
        const int64_t floor = ++floors[writer];
        queue.submit(
            [id, floor](Stores& stores) {
                if (!stores.sessions.saveCounterFloors({{id, floor}}, floor)) {
                    throw std::runtime_error("cannot store a counter floor");
                }
            },
            [this, writer](bool ok) {
                (ok ? committed : failed)++;
                next(writer);
            });
    }
};

double measure(Stores& stores, const std::vector<int64_t>& sessions, double seconds, long& failures) {
    asio::io_context io;
    StoreQueue queue(stores, io.get_executor());
    Writers writers{queue, sessions, std::vector<int64_t>(sessions.size(), 0)};
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        writers.next(i);
    }
    std::thread network([&io] { io.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // warm-up
    const long before = writers.committed;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    const long after = writers.committed;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writers.stopping = true;
    network.join(); // the last writes finish, then the io_context runs out of work
    queue.stop();
    failures += writers.failed;
    return static_cast<double>(after - before) / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    int writers = 50;
    double seconds = 2;
    int rounds = 5;
    qp::bench::readFlag(argc, argv, "--writers", writers, 1);
    qp::bench::readFlag(argc, argv, "--seconds", seconds, 0.5);
    qp::bench::readFlag(argc, argv, "--rounds", rounds, 1);
    spdlog::set_level(spdlog::level::warn);

    const std::string dir = qp::bench::scratchDirectory();
    std::string error;
    auto stores = Stores::open(dir, error);
    if (!stores) {
        std::cerr << error << "\n";
        return 1;
    }
    std::vector<int64_t> sessions;
    for (int i = 0; i < writers; ++i) {
        const std::string hash = "bench-session-" + std::to_string(i);
        sessions.push_back(stores->sessions.create(hash, 0, 0, 0).value_or(0));
    }

    LocalRedis redis(true);
    std::vector<double> storeRates, redisRates;
    long failures = 0;
    for (int round = 0; round < rounds; ++round) {
        storeRates.push_back(measure(*stores, sessions, seconds, failures));
        if (redis.ready()) {
            redisRates.push_back(redis.rate("set", writers, static_cast<long>(30000 * seconds)));
        }
    }
    stores.reset();
    std::filesystem::remove_all(dir);
    if (failures > 0) {
        std::cerr << failures << " writes failed\n";
    }

    const auto list = [](const std::vector<double>& rates) {
        std::string text;
        for (double r : rates) {
            text += (text.empty() ? "" : " ") + std::to_string(static_cast<long>(r));
        }
        return text;
    };
    std::cout << "store durable writes, " << writers << " writers: median " << static_cast<long>(median(storeRates))
              << " commits/s (rounds: " << list(storeRates) << ")\n";
    if (!redis.ready()) {
        std::cout << "redis: skipped (redis-server, redis-cli or redis-benchmark is not installed)\n";
        return 0;
    }
    std::cout << "redis SET, appendfsync always, " << writers << " connections: median "
              << static_cast<long>(median(redisRates)) << " req/s (rounds: " << list(redisRates) << ")\n";
    std::vector<double> ratios;
    for (std::size_t i = 0; i < storeRates.size() && i < redisRates.size(); ++i) {
        if (redisRates[i] > 0) {
            ratios.push_back(storeRates[i] / redisRates[i]);
        }
    }
    std::printf("ratio store / redis SET: %.2f (median of %zu paired rounds; goal >= 0.50)\n", median(ratios),
                ratios.size());
    return 0;
}
