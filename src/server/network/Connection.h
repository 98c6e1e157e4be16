#pragma once

#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "server/network/NetworkLimits.h"
#include "server/session/Peer.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qp::server {

class ByteBudget;
class RequestRouter;

// One client socket: reads frames into messages, decodes each into a request for the router,
// and writes replies and pushes as framed, sealed messages in the order they were queued.
// Garbage, a frame or message beyond the limits, an undecodable packet or a disconnect
// message closes the connection; the server and other connections carry on. So do a
// connection without a session after the session deadline, a message left unfinished past the
// message deadline, input beyond this connection's or everyone's budget and a reader whose
// queued output grows past its cap.
class Connection : public Peer, public std::enable_shared_from_this<Connection> {
public:
    struct Limits {
        NetworkLimits network;
        int sealLevel; // zlib level of outgoing packets
    };
    // `inputBudget` is shared by every connection and outlives them while the server runs.
    Connection(asio::ip::tcp::socket socket, std::string address, RequestRouter& router, Limits limits,
               ByteBudget& inputBudget, std::function<void(Connection*)> onClosed);

    void start();

    void send(ByteView cls, ByteView code, ByteView data) override;
    void sendSealed(ByteView wire) override;
    bool isOpen() const override { return m_open; }
    void closeAfterSending() override { stopReading(); }
    Clock::time_point lastHeard() const override { return m_lastHeard; }
    void beginRequest() override { ++m_inHand; }
    void endRequest() override;

    // Server stop: read nothing more, close once the requests in hand are answered and written.
    void stopReading();
    void close();

private:
    void readMore();
    void onRead(const std::error_code& error, std::size_t bytes);
    void handle(framing::AssemblerEvent& event);
    void flush();
    void closeWhenIdle();
    bool accountInput();
    Clock::time_point deadline() const;
    void armDeadline();
    void onDeadline();

    asio::ip::tcp::socket m_socket;
    RequestRouter& m_router;
    Limits m_limits;
    ByteBudget& m_inputBudget;
    std::size_t m_inputTaken = 0; // this connection's share of the input budget
    std::function<void(Connection*)> m_onClosed;
    asio::steady_timer m_deadlineTimer;
    bool m_deadlineArmed = false;
    Clock::time_point m_openedAt = Clock::now();
    std::optional<Clock::time_point> m_unfinishedSince; // bytes of a message are waiting
    framing::FrameAssembler m_assembler;
    framing::MessageNumbers m_numbers;
    std::array<char, 16384> m_readBuffer{};
    ByteSet m_pending; // framed messages waiting for the socket
    ByteSet m_writing; // what the socket is writing now
    bool m_open = true;
    bool m_stopping = false;
    int m_inHand = 0;
    Clock::time_point m_lastHeard = Clock::now();
};

} // namespace qp::server
