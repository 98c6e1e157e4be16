#pragma once

#include "net/Socket.h"
#include "text/ByteSet.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qp {

// What the dispatch thread hands to the callback: type 1 a message arrived, type 0 the
// connection is gone. Events reach the callback in arrival order; the one that says the
// connection is gone comes after every message received before it. The callback must copy what
// it keeps (RequestClient::fetch); the event is freed when the callback returns.
struct ClientEvent {
    int32_t type = 0;
    int32_t length = 0;
    ByteSet data;
    ByteSet messageNumber; // four ASCII digits as they arrived
};

// The client's one TCP connection to the game server: a receive, a send and a dispatch thread
// per connection, a send queue and an event queue (both first in, first out), and one callback
// through which every event reaches the program. Moves opaque byte sets; it is connected
// lazily and again after every failed send by its user.
class RequestClient {
public:
    using Callback = std::function<void(ClientEvent*)>;

    // The longest a connect takes, the name lookup included, before it fails.
    static constexpr std::chrono::milliseconds CONNECT_TIMEOUT = Socket::CONNECT_TIMEOUT;

    // A closed client: message counter 10, both queues empty.
    static std::unique_ptr<RequestClient> create();
    // Closes an open connection first, then releases everything.
    ~RequestClient();

    RequestClient(const RequestClient&) = delete;
    RequestClient& operator=(const RequestClient&) = delete;

    // Opens a connection on a closed client (false on an open one, changing nothing): port
    // 0..65535 checked before any network call; a dotted IPv4 address is used as is, anything
    // else is resolved by name (first address). Starts the three workers. Fails after
    // CONNECT_TIMEOUT, or soon after `cancel` (when given) becomes true: a program that is
    // closing calls off a connect that another thread is waiting for.
    bool connect(int32_t port, const std::string& address, Callback callback,
                 const std::atomic<bool>* cancel = nullptr);

    // Queues a copy of `bytes` for the send thread; false when the client is closed. Messages
    // leave in the order they were queued.
    bool send(ByteView bytes);

    // -1 when closed or `event` is null, otherwise the event's type.
    int status(const ClientEvent* event) const;

    // A copy of a type-1 event's data; false when closed, null or type 0.
    bool fetch(const ClientEvent* event, ByteSet& bytes) const;

    // Closes the connection if it is open. Called from the dispatch thread (inside the
    // callback) it does not wait for that thread.
    void disconnect();

    bool isClosed() const;

    struct Impl;

private:
    RequestClient();
    std::unique_ptr<Impl> m_impl;
};

} // namespace qp
