// Measures, side by side in one run:
//  1. the round trip of a 300-byte message through a RequestClient to a loopback echo peer and
//     back through its dispatch callback, against a raw TCP ping-pong of 300 bytes between two
//     plain blocking sockets (same echo peer);
//  2. the CPU time the process uses while one RequestClient stays connected and idle.
#include "net/RequestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t MESSAGE_BYTES = 300;

double processCpuMillis();

// Accepts one connection and echoes every byte back until the other side closes.
class EchoPeer {
public:
    EchoPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            char buffer[16384];
            ssize_t n;
            while ((n = ::recv(connection, buffer, sizeof buffer, 0)) > 0) {
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = ::send(connection, buffer + sent, std::size_t(n - sent), MSG_NOSIGNAL);
                    if (w <= 0)
                        break;
                    sent += w;
                }
            }
            ::close(connection);
        });
    }
    ~EchoPeer() {
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

double rawRoundTripMicros(int count) {
    EchoPeer peer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(peer.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    char message[MESSAGE_BYTES] = {};
    char reply[MESSAGE_BYTES];
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        ::send(fd, message, sizeof message, MSG_NOSIGNAL);
        for (std::size_t got = 0; got < sizeof reply;) {
            const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0)
                std::exit(1);
            got += std::size_t(n);
        }
    }
    const auto elapsed = Clock::now() - start;
    ::close(fd);
    return std::chrono::duration<double, std::micro>(elapsed).count() / count;
}

double clientRoundTripMicros(int count) {
    EchoPeer peer;
    auto client = qp::RequestClient::create();
    const qp::ByteSet message(MESSAGE_BYTES, 'm');
    std::mutex lock;
    std::condition_variable finished;
    int received = 0;
    // Each reply, seen in the dispatch callback, sends the next message.
    const bool connected = client->connect(peer.port(), "127.0.0.1", [&](qp::ClientEvent* event) {
        qp::ByteSet reply;
        if (!client->fetch(event, reply))
            return;
        std::lock_guard hold(lock);
        if (++received < count) {
            client->send(message);
        } else {
            finished.notify_all();
        }
    });
    if (!connected) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    const auto start = Clock::now();
    client->send(message);
    {
        std::unique_lock hold(lock);
        finished.wait(hold, [&] { return received >= count; });
    }
    const auto elapsed = Clock::now() - start;
    client.reset();
    return std::chrono::duration<double, std::micro>(elapsed).count() / count;
}

double processCpuMillis() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double idleCpuMillis(int seconds) {
    EchoPeer peer;
    auto client = qp::RequestClient::create();
    if (!client->connect(peer.port(), "127.0.0.1", [](qp::ClientEvent*) {})) {
        std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the workers are up and waiting
    const double before = processCpuMillis();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = processCpuMillis() - before;
    client.reset();
    return used;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lowest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// One measurement: wall time per round trip, and the process's CPU time per round trip (both
// ends included; for the raw case the echo peer and the ping thread, for the client its three
// workers and the echo peer).
struct Sample {
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(double (*run)(int), int count) {
        const double before = processCpuMillis();
        wall.push_back(run(count));
        cpu.push_back((processCpuMillis() - before) * 1000.0 / count);
    }
};

} // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    constexpr int ROUNDS = 9;
    constexpr int PER_ROUND = 5000;

    rawRoundTripMicros(500); // warm-up
    clientRoundTripMicros(500);
    Sample raw;
    Sample client;
    for (int round = 0; round < ROUNDS; ++round) {
        raw.add(rawRoundTripMicros, PER_ROUND);
        client.add(clientRoundTripMicros, PER_ROUND);
    }
    std::printf("round trip of %zu bytes, %d rounds x %d, alternating (us per round trip):\n", MESSAGE_BYTES, ROUNDS,
                PER_ROUND);
    std::printf("                     median    best   CPU (median)\n");
    std::printf("  raw TCP ping-pong  %6.1f  %6.1f   %6.1f\n", median(raw.wall), lowest(raw.wall), median(raw.cpu));
    std::printf("  RequestClient      %6.1f  %6.1f   %6.1f\n", median(client.wall), lowest(client.wall),
                median(client.cpu));
    std::printf("  ratio              %6.2f  %6.2f   (goal <= 2)\n", median(client.wall) / median(raw.wall),
                lowest(client.wall) / lowest(raw.wall));

    const double idle = idleCpuMillis(idleSeconds);
    std::printf("CPU of a connected idle RequestClient over %d s: %.1f ms (goal < 10 ms)\n", idleSeconds, idle);
    return 0;
}
