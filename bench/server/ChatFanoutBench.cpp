// Chat fan-out: N connections (500) of characters at one place; one of them says a line nearby
// and the clock runs until every connection has received the server's push. Beside it, in the
// same run, one thread writes the very bytes of that push (already sealed and framed) to N plain
// loopback sockets, and the clock runs until every socket has them. Both sides are read the
// same way (one poll loop, the frame assembler, no unsealing). Several rounds take turns;
// the medians and their ratio are printed.
//   bench_server_chat_fanout [--connections N] [--rounds R]
#include "common/LocalRedis.h"
#include "common/SeedPlayers.h"
#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "protocol/Envelope.h"
#include "server/network/Server.h"
#include "text/Gbk.h"

#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

using qp::ByteSet;
using qp::ByteView;
using Clock = std::chrono::steady_clock;

namespace {

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::cerr << "cannot connect to port " << port << "\n";
        std::exit(1);
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool writeAll(int fd, ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One game connection, blocking, just enough of the client for the set-up.
struct Player {
    int fd = -1;
    ByteSet id;
    ByteSet ticket;
    int64_t counter = 0;
    qp::framing::MessageNumbers numbers;
    qp::framing::FrameAssembler assembler;
    ByteSet lastFrame; // the raw bytes of the last message received

    void send(ByteView cls, ByteView code, ByteView data) {
        const ByteSet plain = qp::envelope::buildPlain(cls, code, data, qp::envelope::trailer(ticket, ++counter));
        writeAll(fd, qp::framing::frameBody(numbers.next(), qp::envelope::seal(plain)));
    }
    // Reads until the reply of `code` (pushes before it are dropped).
    std::optional<ByteSet> reply(ByteView code) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            for (auto& event : assembler.feed(ByteView(buffer, static_cast<std::size_t>(n)))) {
                if (event.type != qp::framing::AssemblerEvent::Type::Message) {
                    continue;
                }
                const auto message = qp::envelope::parseReply(qp::envelope::unseal(event.body));
                if (message && message->cls == qp::envelope::CLASS_REQUEST && message->code == code) {
                    return message->data;
                }
            }
        }
    }
};

// Reads every socket until each has one complete message more; returns the time it took from
// `start`. `raw` gets the bytes the first socket read.
double awaitAll(const std::vector<int>& fds, std::vector<qp::framing::FrameAssembler>& assemblers,
                Clock::time_point start, ByteSet* raw = nullptr) {
    std::vector<pollfd> polls;
    for (const int fd : fds) {
        polls.push_back({fd, POLLIN, 0});
    }
    std::vector<char> done(fds.size(), 0);
    std::size_t left = fds.size();
    char buffer[65536];
    while (left > 0) {
        if (::poll(polls.data(), polls.size(), 10000) <= 0) {
            std::cerr << "a connection got nothing within 10 s\n";
            std::exit(1);
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & POLLIN)) {
                continue;
            }
            const ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                std::cerr << "a connection closed\n";
                std::exit(1);
            }
            if (raw && i == 0) {
                raw->append(buffer, static_cast<std::size_t>(n));
            }
            for (auto& event : assemblers[i].feed(ByteView(buffer, static_cast<std::size_t>(n)))) {
                if (event.type == qp::framing::AssemblerEvent::Type::Message && !done[i]) {
                    done[i] = 1;
                    --left;
                    polls[i].events = 0; // this one is done
                }
            }
        }
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int connections = 500;
    int rounds = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--connections") {
            connections = std::max(2, std::atoi(argv[i + 1]));
        } else if (flag == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    rounds = std::min(rounds, connections); // a new speaker each round: the chat rate is per speaker
    spdlog::set_level(spdlog::level::warn);

    // Accounts, characters at the start place and logged-in sessions, made directly in the store.
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-bench-XXXXXX").string();
    const std::string dir = ::mkdtemp(pattern.data());
    std::vector<Player> players(static_cast<std::size_t>(connections));
    {
        std::string error;
        const auto seeded =
            qp::bench::seedPlayers(dir, static_cast<std::size_t>(connections), {"qingping_town"}, error);
        if (seeded.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
        for (std::size_t i = 0; i < seeded.size(); ++i) {
            players[i].id = seeded[i].idText;
            players[i].ticket = seeded[i].ticket;
        }
    }
    qp::server::ServerConfig config;
    config.dataDirectory = dir;
    config.port = 0;
    config.limits.maxConnections = static_cast<std::size_t>(connections) + 16;
    config.limits.maxConnectionsPerAddress = static_cast<std::size_t>(connections) + 16;
    qp::server::Server server(config);
    std::string error;
    if (!server.start(error)) {
        std::cerr << "server: " << error << "\n";
        return 1;
    }
    server.runInBackground();

    // Everyone enters the game at 青萍镇; the arrivals' pushes are drained by a last round trip.
    for (Player& p : players) {
        p.fd = connectTo(server.port());
        p.send(qp::envelope::CLASS_REQUEST, "04", p.id);
        if (p.reply("04") != ByteSet("1")) {
            std::cerr << "a player could not enter the game\n";
            return 1;
        }
    }
    for (Player& p : players) {
        p.send(qp::envelope::CLASS_REQUEST, "09", p.id);
        p.reply("09");
    }

    // The plain side: N loopback socket pairs and one writer thread.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, SOMAXCONN);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> plainReaders, plainWriters;
    for (int i = 0; i < connections; ++i) {
        plainReaders.push_back(connectTo(ntohs(address.sin_port)));
        plainWriters.push_back(::accept(listener, nullptr, nullptr));
        int one = 1;
        ::setsockopt(plainWriters.back(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    std::vector<int> gameFds;
    for (const Player& p : players) {
        gameFds.push_back(p.fd);
    }
    std::vector<qp::framing::FrameAssembler> gameAssemblers(players.size()), plainAssemblers(players.size());
    std::vector<double> fanout, plain;
    ByteSet frame; // the push as the server wrote it
    for (int round = 0; round < rounds; ++round) {
        Player& speaker = players[static_cast<std::size_t>(round)];
        ByteSet raw;
        const auto start = Clock::now();
        speaker.send(qp::envelope::CLASS_PUSH, "02",
                     speaker.id + "|&|" + qp::gbk("今日天朗气清，道友们可要一同去落霞林？") +
                         "|&|qingping_town|&|1|&|");
        fanout.push_back(awaitAll(gameFds, gameAssemblers, start, &raw));
        frame = raw;

        const auto plainStart = Clock::now();
        std::thread writer([&] {
            for (const int fd : plainWriters) {
                writeAll(fd, frame);
            }
        });
        plain.push_back(awaitAll(plainReaders, plainAssemblers, plainStart));
        writer.join();
    }
    const double fanoutMedian = qp::bench::median(fanout);
    const double plainMedian = qp::bench::median(plain);
    std::cout << "chat fan-out to " << connections << " connections at one place: median " << fanoutMedian
              << " us (push of " << frame.size() << " bytes)\n"
              << "the same frame written to " << connections << " plain loopback sockets: median " << plainMedian
              << " us\n"
              << "ratio fan-out / plain: " << fanoutMedian / plainMedian << " (goal <= 2)\n";
    server.stop();
    server.wait();
    std::filesystem::remove_all(dir);
    return 0;
}
