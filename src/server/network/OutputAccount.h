#pragma once

#include "server/session/Peer.h"

#include <cstddef>
#include <memory>

namespace qp::server {

class Connection;
class NetLoop;

// What the world's thread counts of one connection's output against its cap, and the
// connection's way in for pushes to a crowd (PushInlet).
//
// The output cap counts a message from the moment the world asks for it until the socket has
// taken it: the world adds what it asks here, and the loop publishes what has been written
// (Connection::outputDone), so a connection is dropped at its cap also while its network thread
// is behind and has not taken the deliveries yet.
//
// Accounts are made in a pool of their own, one after another in memory: a push to a place of a
// thousand walks a thousand of these (64 bytes each) and does not touch the connections. The
// world's thread only, but for make and the deleter.
class alignas(64) OutputAccount final : public PushInlet {
public:
    struct Deleter {
        void operator()(OutputAccount* account) const;
    };
    using Owner = std::unique_ptr<OutputAccount, Deleter>;
    // `connection` owns the account and outlives it.
    static Owner make(Connection& connection, NetLoop& loop, std::size_t cap);

    void push(const SharedBytes& wire, PushPace pace) override;
    // Counts `bytes` more output; false when this asks too much (the connection is then dropped
    // and takes nothing more).
    bool mayAsk(std::size_t bytes);

private:
    OutputAccount(Connection& connection, NetLoop& loop, std::size_t cap)
        : m_connection(connection), m_loop(loop), m_cap(cap) {}
    ~OutputAccount() = default;

    Connection& m_connection;
    NetLoop& m_loop;
    std::size_t m_asked = 0;
    // The loop's count as the world last read it (it only grows): read again only when the cap
    // looks exceeded, so that a push does not take the loop's line each time.
    std::size_t m_doneSeen = 0;
    std::size_t m_cap; // NetworkLimits::maxQueuedOutputBytes
    bool m_dropped = false;
};

} // namespace qp::server
