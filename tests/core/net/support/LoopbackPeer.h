#pragma once

#include "net/FrameAssembler.h"
#include "text/ByteSet.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace qp::test {

using namespace std::chrono_literals;

// The other end of a test connection: a listening socket on 127.0.0.1 (ephemeral port) that
// accepts one connection at a time and reads and writes raw bytes with generous deadlines.
class LoopbackPeer {
public:
    // `receiveBuffer` > 0 shrinks the accepted socket's receive buffer (to fill a sender fast).
    explicit LoopbackPeer(int receiveBuffer = 0);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return m_port; }

    bool accept(std::chrono::milliseconds timeout = 10s);
    // True when a connection waits to be accepted right now.
    bool hasPendingConnection() const;

    // Exactly `count` bytes, or fewer when the deadline passes or the client closes.
    ByteSet read(std::size_t count, std::chrono::milliseconds timeout = 10s);
    // The next complete message sent by the client, reassembled from its frames.
    std::optional<framing::AssemblerEvent> readMessage(std::chrono::milliseconds timeout = 10s);
    // Waits for the client to close its end: true when it did.
    bool waitClosedByClient(std::chrono::milliseconds timeout = 10s);

    bool write(ByteView bytes);
    // Writes as much of `bytes` as the client takes; gives up once it took nothing for
    // `stall`. The number of bytes written.
    std::size_t writeUntilStalled(ByteView bytes, std::chrono::milliseconds stall);
    void closeConnection();

private:
    int m_listener = -1;
    int m_connection = -1;
    uint16_t m_port = 0;
    int m_receiveBuffer = 0;
    framing::FrameAssembler m_assembler;
    std::deque<framing::AssemblerEvent> m_messages;
};

} // namespace qp::test
