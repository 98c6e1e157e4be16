/*
 * Stands in for a client connection: every direct message is kept in order for the caller to read,
 * shared pushes are only counted, and closing only sets a flag.
 */
#pragma once

#include "server/session/Peer.h"
#include "text/ByteSet.h"

#include <vector>

namespace qp::fuzz {

// A connection that keeps what the server sends it instead of writing to a socket.
class RecordingPeer : public server::Peer {
public:
    struct Sent {
        ByteSet cls;
        ByteSet code;
        ByteSet data;
    };

    explicit RecordingPeer(std::string address) { setAddress(std::move(address)); }

    void send(ByteView cls, ByteView code, ByteView data) override {
        m_sent.push_back({ByteSet(cls), ByteSet(code), ByteSet(data)});
    }
    void sendShared(const server::SharedBytes&, server::PushPace) override { ++m_shared; }
    bool isOpen() const override { return !m_closed; }
    void closeAfterSending() override { m_closed = true; }
    // The current time is returned, so by this measure the peer has always just been heard.
    Clock::time_point lastHeard() const override { return Clock::now(); }
    // m_inHand is requests begun minus requests ended; zero means none is in hand.
    void beginRequest() override { ++m_inHand; }
    void endRequest() override { --m_inHand; }

    std::vector<Sent>& sent() { return m_sent; }
    int inHand() const { return m_inHand; }

private:
    std::vector<Sent> m_sent;
    int m_shared = 0;
    int m_inHand = 0;
    bool m_closed = false;
};

} // namespace qp::fuzz
