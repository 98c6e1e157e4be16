#pragma once

#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "net/Socket.h"
#include "protocol/Envelope.h"
#include "text/ByteSet.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace qp::bot {

// A small blocking connection to the game server: one TCP socket, the core's framing and
// envelope. send() writes one sealed packet as a framed message; receive() waits up to a time
// limit for the next decodable message. Used by one thread at a time.
class BotConnection {
public:
    BotConnection() = default;
    ~BotConnection();
    BotConnection(const BotConnection&) = delete;
    BotConnection& operator=(const BotConnection&) = delete;

    // Connects to host:port (an IP address or a name); false and `error` set on failure.
    bool connect(const std::string& host, uint16_t port, std::string& error);
    void close();
    bool isOpen() const { return m_socket.isOpen(); }

    // Frames and writes a sealed packet (the message body). False when the write fails.
    bool sendBody(ByteView body);
    // Writes bytes exactly as given (tests of broken input).
    bool sendRaw(ByteView bytes);

    // The next message from the server, unsealed and split into class, code and data; nothing
    // when the limit passes or the connection ends (then isOpen() turns false).
    std::optional<envelope::Message> receive(std::chrono::milliseconds limit);
    // Reads what has arrived without waiting (receive() hands it out), so that a line the server
    // closed is noticed before the next send.
    void poll();

private:
    // Waits up to `timeoutMillis` for bytes and takes them in; false when none came (or the
    // connection ended).
    bool readOnce(int timeoutMillis);

    Socket m_socket;
    framing::MessageNumbers m_numbers;
    framing::FrameAssembler m_assembler;
    std::deque<envelope::Message> m_ready;
};

} // namespace qp::bot
