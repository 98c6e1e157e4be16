#pragma once

#include "net/Framing.h"
#include "protocol/Envelope.h"
#include "text/ByteSet.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qp::test {

// A game server stand-in for tests: listens on 127.0.0.1 (a free port), accepts any number of
// connections, decodes every message it receives (framing, container, cipher, envelope) and
// can answer on the newest connection. It runs its own thread, so a test may block while the
// client talks to it.
class FakePeer {
public:
    struct Received {
        int connection = 0; // 1 for the first accepted connection
        ByteSet number;     // the message number, "0011" for the first of a client
        envelope::Message message;
    };

    FakePeer();
    ~FakePeer();

    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    int port() const { return m_port; }
    int connections() const;
    std::vector<Received> received() const;

    // Waits until at least `count` messages have arrived; false when they do not come in time.
    bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // A reply of class `cls` and code `code` carrying `data`, on the newest connection.
    bool reply(ByteView cls, ByteView code, ByteView data);
    // Closes the newest connection.
    void dropConnection();

private:
    void run();
    void accept();
    bool readFrom(int fd, int connection);

    struct Connection;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<Received> m_received;
    framing::MessageNumbers m_numbers;
    std::thread m_thread;
};

// A loopback port on which nothing listens: a connect there is refused at once.
int closedPort();

} // namespace qp::test
