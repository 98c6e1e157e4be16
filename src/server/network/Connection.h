#pragma once

#include "net/FrameAssembler.h"
#include "net/Framing.h"
#include "server/session/Peer.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qp::server {

class RequestRouter;

// One client socket: reads frames into messages, decodes each into a request for the router,
// and writes replies and pushes as framed, sealed messages in the order they were queued.
// Garbage, a frame or message beyond the limits, an undecodable packet or a disconnect
// message closes the connection; the server and other connections carry on.
class Connection : public Peer, public std::enable_shared_from_this<Connection> {
public:
    struct Limits {
        std::size_t maxBufferedBytes; // unfinished frames held at most
        int sealLevel;                // zlib level of outgoing packets
    };
    Connection(asio::ip::tcp::socket socket, RequestRouter& router, Limits limits,
               std::function<void(Connection*)> onClosed);

    void start();

    void send(ByteView cls, ByteView code, ByteView data) override;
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

    asio::ip::tcp::socket m_socket;
    RequestRouter& m_router;
    Limits m_limits;
    std::function<void(Connection*)> m_onClosed;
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
