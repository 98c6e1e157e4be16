// A crowd on the real server: N players with stored sessions (made directly in the store, no
// password hashes) over the places one can walk to, each behaving like a busy human player
// (keep-alive every 5 s, a walk every 15-45 s, a nearby chat line every 10-30 s, the backpack
// every 1-3 min), driven from one thread of this process over loopback addresses 127.0.0.2-5
// against the qingping-server binary started with its limits raised. Reports how many got in
// and how fast, chat and keep-alive latency, the server's CPU per thread and memory, and this
// process's own CPU. The machine may be shared: the load tool runs on the same cores.
//   bench_crowd [--players N] [--seconds S] [--ramp S] [--network-threads T] [--busy-turn-ms M]
//               [--batched-reads 0|1] [--server PATH]
#include "CrowdLoad.h"
#include "ProcessStats.h"
#include "ServerProcess.h"
#include "WalkableMap.h"
#include "common/Flags.h"
#include "common/SeedPlayers.h"
#include "server/world/WorldLoader.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace qp::bench;

namespace {

void printLatency(const char* what, const LatencyHistogram& h) {
    std::printf("  %-10s p50 %8.1f ms  p99 %8.1f ms  max %8.1f ms  (%llu samples)\n", what, h.percentile(0.5),
                h.percentile(0.99), h.max(), static_cast<unsigned long long>(h.count()));
}

} // namespace

int main(int argc, char** argv) {
    int players = 2000;
    double seconds = 60;
    double ramp = -1;
    int networkThreads = 0; // the server's own choice
    readFlag(argc, argv, "--players", players, 2);
    readFlag(argc, argv, "--seconds", seconds, 5.0);
    readFlag(argc, argv, "--ramp", ramp, 0.0);
    readFlag(argc, argv, "--network-threads", networkThreads, 0);
    int busyTurnMs = -1; // the server's own choice
    readFlag(argc, argv, "--busy-turn-ms", busyTurnMs, 0);
    int batchedReads = 1; // this tool's reads of one epoll_wait in one system call
    readFlag(argc, argv, "--batched-reads", batchedReads, 0);
    std::string binary = QP_SERVER_BINARY; // another build's server may be measured alike
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--server") {
            binary = argv[i + 1];
        }
    }
    if (ramp < 0) {
        ramp = players / 400.0; // 400 new players a second
    }

    spdlog::set_level(spdlog::level::warn);
    rlimit limit{}; // one descriptor a player
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::string error;
    const auto world = qp::server::worldLoader::builtIn(error);
    if (!world) {
        std::cerr << error << "\n";
        return 1;
    }
    const WalkableMap map = WalkableMap::of(*world);
    const std::string dir = scratchDirectory();
    const auto seeded = seedPlayers(dir, static_cast<std::size_t>(players), map.places, error);
    if (seeded.empty()) {
        std::cerr << error << "\n";
        return 1;
    }

    const unsigned short port = ServerProcess::freePort();
    std::vector<std::string> arguments = {"--data",
                                          dir,
                                          "--port",
                                          std::to_string(port),
                                          "--http-port",
                                          "0",
                                          "--max-connections",
                                          std::to_string(players + 100),
                                          "--max-connections-per-address",
                                          std::to_string(players),
                                          "--log-level",
                                          "warn"};
    if (busyTurnMs >= 0) {
        arguments.push_back("--busy-turn-ms");
        arguments.push_back(std::to_string(busyTurnMs));
    }
    if (networkThreads > 0) {
        arguments.push_back("--network-threads");
        arguments.push_back(std::to_string(networkThreads));
    }
    ServerProcess server(binary, arguments, dir + "/server.log");
    if (!server.waitForPort(port, 30)) {
        std::cerr << "the server did not start; see " << dir << "/server.log\n";
        return 1;
    }

    CrowdLoad::Options options;
    options.port = port;
    options.map = &map;
    options.rampSeconds = ramp;
    options.measureSeconds = seconds;
    options.batchedReads = batchedReads != 0;
    for (std::size_t i = 0; i < seeded.size(); ++i) {
        options.players.push_back({seeded[i].idText, seeded[i].ticket, static_cast<int>(i % map.places.size())});
    }
    ProcessStats before, after;
    options.windowStarts = [&] { before = ProcessStats::of(server.pid()); };
    options.windowEnds = [&] { after = ProcessStats::of(server.pid()); };
    const CrowdLoad::Result r = CrowdLoad::run(options);
    const pid_t serverPid = server.pid();
    const bool stopped = server.stop();

    std::printf("crowd: %d players over %zu places, connecting over %.1f s\n", players, map.places.size(), ramp);
    std::printf("  in the game: %zu of %d, the last after %.1f s; %zu connections closed\n", r.in, players,
                r.lastInSeconds, r.closed);
    std::printf("  window %.0f s: %llu chat lines, %llu messages received (%.0f/s, %.1f MB/s)\n", r.windowSeconds,
                static_cast<unsigned long long>(r.chatLines), static_cast<unsigned long long>(r.messages),
                r.messages / r.windowSeconds, r.bytes / r.windowSeconds / 1e6);
    printLatency("chat", r.chat);
    std::printf("  (each line reached %.0f other players on average; %d to %d players a place at the end)\n",
                r.chatLines ? static_cast<double>(r.chat.count()) / static_cast<double>(r.chatLines) : 0.0,
                r.fewestAtAPlace, r.mostAtAPlace);
    printLatency("keep-alive", r.keepAlive);
    printLatency("move", r.move);
    printLatency("backpack", r.backpack);
    printLatency("enter", r.enter);
    printLatency("own lag", r.ownLag);
    printLatency("read gap", r.readGap);
    std::printf("  requests without a reply at the end: %llu\n", static_cast<unsigned long long>(r.unanswered));
    double total = 0;
    std::printf("  server CPU in the window (%% of one core):");
    for (const auto& [thread, end] : after.threadSeconds) {
        const auto start = before.threadSeconds.find(thread);
        const double used = end - (start == before.threadSeconds.end() ? 0 : start->second);
        total += used;
        if (used / r.windowSeconds >= 0.005) {
            // The main thread runs the world (Server::run); the others are named.
            const bool main = thread.ends_with(" " + std::to_string(serverPid));
            std::printf(" %s %.0f%%", main ? "main" : thread.c_str(), 100 * used / r.windowSeconds);
        }
    }
    std::printf("; total %.0f%%\n", 100 * total / r.windowSeconds);
    std::printf("  server RSS %.0f MB (peak %.0f MB)\n", after.rssKb / 1024.0, after.peakRssKb / 1024.0);
    std::printf("  load tool CPU %.0f%% of one core\n", 100 * r.ownCpuSeconds / r.windowSeconds);
    std::printf("table: | %d | %.1f / %.1f ms | %.1f ms | %.0f %% / %.0f MB | %zu in, last after %.1f s |\n", players,
                r.chat.percentile(0.5), r.chat.percentile(0.99), r.keepAlive.percentile(0.99),
                100 * total / r.windowSeconds, after.rssKb / 1024.0, r.in, r.lastInSeconds);
    if (!stopped) {
        std::cerr << "the server did not stop within 15 s of SIGTERM\n";
    }
    std::filesystem::remove_all(dir);
    if (r.in < static_cast<std::size_t>(players)) {
        std::printf("  NOT EVERY PLAYER GOT IN (%zu of %d)\n", r.in, players);
    }
    return 0;
}
