#include "net/RequestClient.h"

#include "net/Framing.h"
#include "net/PacketCodec.h"
#include "net/Socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qp {
namespace {

// Event bytes waiting for the callback beyond which the receive thread stops reading until the
// dispatch thread catches up (TCP then holds back the peer), so a flood cannot exhaust memory.
constexpr std::size_t EVENT_QUEUE_LIMIT = 64u * 1024u * 1024u;
constexpr std::size_t EVENT_OVERHEAD = 64; // counted per queued event besides its data

// How long a close from outside waits for a dispatch thread that is still inside the callback.
// One that takes longer (for instance waiting for the very thread that closes) is left to end
// on its own: it holds its own reference to the connection.
constexpr auto DISPATCH_GRACE = std::chrono::seconds(1);

// One connection: the socket, the two queues (first in, first out, each under its own lock,
// never both held, never held across a callback or a socket call) and the three workers.
// The workers share ownership, so nothing they touch goes away under them.
struct Connection {
    Socket socket;
    std::atomic<bool> closed{false};
    RequestClient::Callback callback;
    std::unique_ptr<PacketCodec> codec;

    std::mutex sendLock;
    std::condition_variable sendWake;
    std::list<ByteSet> sendQueue;

    std::mutex eventLock;
    std::condition_variable eventWake; // the dispatch thread waits for an event
    std::condition_variable spaceWake; // the receive thread waits for room
    std::list<ClientEvent> eventQueue;
    std::size_t eventBytes = 0;

    std::mutex workersLock; // the receive and send threads are joined and the queues freed once
    std::thread receiver;
    std::thread sender;
    bool released = false;

    std::thread dispatcher; // only the client touches this handle, under its lifecycle lock
    std::mutex doneLock;
    std::condition_variable doneWake;
    bool dispatcherDone = false;
};

// The connection whose dispatch thread is the calling thread, if any.
thread_local const Connection* t_dispatching = nullptr;

void wakeAll(Connection& c) {
    { std::lock_guard lock(c.sendLock); }
    c.sendWake.notify_all();
    { std::lock_guard lock(c.eventLock); }
    c.eventWake.notify_all();
    c.spaceWake.notify_all();
}

// Marks the connection closed and wakes every worker: the socket is shut down (the receive
// thread's wait and any write in progress end at once) and both queue waits are woken.
void stop(Connection& c) {
    c.closed = true;
    c.socket.shutdownBoth();
    wakeAll(c);
}

// Ends the receive and send threads, closes the socket and frees what is still queued. Never
// waits for the dispatch thread, so that thread may call it too.
void releaseWorkers(Connection& c) {
    stop(c);
    std::lock_guard lock(c.workersLock);
    if (c.released) {
        return;
    }
    if (c.receiver.joinable()) {
        c.receiver.join();
    }
    if (c.sender.joinable()) {
        c.sender.join();
    }
    c.socket.close();
    Socket::cleanup();
    std::list<ByteSet> unsent;
    std::list<ClientEvent> undelivered;
    {
        std::lock_guard queue(c.sendLock);
        unsent.swap(c.sendQueue);
    }
    {
        std::lock_guard queue(c.eventLock);
        undelivered.swap(c.eventQueue);
        c.eventBytes = 0;
    }
    c.released = true;
}

// Joins the dispatch thread if it ends within `grace`; false when it is still running (or is
// the calling thread).
bool joinDispatcher(Connection& c, std::chrono::milliseconds grace) {
    if (!c.dispatcher.joinable()) {
        return true;
    }
    if (t_dispatching == &c) {
        return false;
    }
    {
        std::unique_lock lock(c.doneLock);
        if (!c.doneWake.wait_for(lock, grace, [&] { return c.dispatcherDone; })) {
            return false;
        }
    }
    c.dispatcher.join();
    return true;
}

// Entries are made and freed outside the locks; under a lock an entry is only linked in at the
// tail or unlinked from the head, so messages leave and events are delivered in the order they
// came (a disconnect after the messages that arrived before it).
template <typename T> void linkAtTail(std::list<T>& queue, std::list<T>& entry) {
    queue.splice(queue.end(), entry);
}

template <typename T> void unlinkHead(std::list<T>& queue, std::list<T>& entry) {
    entry.splice(entry.end(), queue, queue.begin());
}

void queueEvent(Connection& c, ClientEvent&& event) {
    const std::size_t cost = event.data.size() + EVENT_OVERHEAD;
    const bool gone = event.type == 0;
    std::list<ClientEvent> entry;
    entry.push_front(std::move(event));
    {
        std::unique_lock lock(c.eventLock);
        if (!gone) {
            c.spaceWake.wait(lock, [&] { return c.closed || c.eventBytes < EVENT_QUEUE_LIMIT; });
        }
        if (c.closed) {
            return;
        }
        c.eventBytes += cost;
        linkAtTail(c.eventQueue, entry);
    }
    c.eventWake.notify_one();
}

void receiveLoop(const std::shared_ptr<Connection>& c) {
    while (!c->closed) {
        if (c->codec->readMessage() < 0) {
            if (!c->closed) {
                queueEvent(*c, ClientEvent{}); // the connection is gone
            }
            return;
        }
    }
}

void sendLoop(const std::shared_ptr<Connection>& c) {
    for (;;) {
        std::list<ByteSet> entry;
        {
            std::unique_lock lock(c->sendLock);
            c->sendWake.wait(lock, [&] { return c->closed || !c->sendQueue.empty(); });
            if (c->closed) {
                return;
            }
            unlinkHead(c->sendQueue, entry);
        }
        c->codec->writeMessage(entry.front()); // a message that cannot be written is dropped
    }
}

void dispatchLoop(const std::shared_ptr<Connection>& c) {
    t_dispatching = c.get();
    for (;;) {
        std::list<ClientEvent> entry;
        {
            std::unique_lock lock(c->eventLock);
            c->eventWake.wait(lock, [&] { return c->closed || !c->eventQueue.empty(); });
            if (c->closed) {
                break;
            }
            unlinkHead(c->eventQueue, entry);
            c->eventBytes -= entry.front().data.size() + EVENT_OVERHEAD;
        }
        c->spaceWake.notify_one();
        ClientEvent& event = entry.front();
        if (c->callback) {
            c->callback(&event);
        }
        if (event.type == 0) {
            // The client counts as open until the callback of the disconnect has returned.
            releaseWorkers(*c);
            break;
        }
    }
    t_dispatching = nullptr;
    std::lock_guard lock(c->doneLock);
    c->dispatcherDone = true;
    c->doneWake.notify_all();
}

} // namespace

struct RequestClient::Impl {
    framing::MessageNumbers numbers; // carries on across connections

    std::mutex lifecycleLock; // connect, an outside close and destruction run one at a time
    mutable std::mutex currentLock;
    std::shared_ptr<Connection> current;
    // Closed connections whose dispatch thread was still inside the callback when they closed.
    std::vector<std::shared_ptr<Connection>> retired;

    std::shared_ptr<Connection> connection() const {
        std::lock_guard lock(currentLock);
        return current;
    }

    void retire(std::shared_ptr<Connection> c) {
        releaseWorkers(*c);
        if (!joinDispatcher(*c, std::chrono::milliseconds(0))) {
            retired.push_back(std::move(c));
        }
    }

    void joinRetired(std::chrono::milliseconds grace, bool leaveTheRest) {
        std::vector<std::shared_ptr<Connection>> waiting;
        for (auto& c : retired) {
            if (joinDispatcher(*c, grace)) {
                continue;
            }
            if (leaveTheRest) {
                c->dispatcher.detach(); // it ends by itself once its callback returns
            } else {
                waiting.push_back(std::move(c));
            }
        }
        retired = std::move(waiting);
    }
};

std::unique_ptr<RequestClient> RequestClient::create() {
    return std::unique_ptr<RequestClient>(new RequestClient());
}

RequestClient::RequestClient() : m_impl(std::make_unique<Impl>()) {}

RequestClient::~RequestClient() {
    std::lock_guard life(m_impl->lifecycleLock);
    if (auto c = m_impl->connection()) {
        releaseWorkers(*c);
        m_impl->retired.push_back(std::move(c));
    }
    m_impl->joinRetired(std::chrono::duration_cast<std::chrono::milliseconds>(DISPATCH_GRACE), true);
}

bool RequestClient::connect(int32_t port, const std::string& address, Callback callback,
                            const std::atomic<bool>* cancel) {
    if (!isClosed()) {
        return false; // also from inside the callback of a disconnect, which runs while open
    }
    std::lock_guard life(m_impl->lifecycleLock);
    if (!isClosed() || port < 0 || port > 65535 || !Socket::startup()) {
        return false;
    }
    // The lookup and the connect share one deadline.
    const auto deadline = std::chrono::steady_clock::now() + CONNECT_TIMEOUT;
    const std::optional<uint32_t> ipv4 = Socket::resolveIpv4(address, CONNECT_TIMEOUT, cancel);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto c = std::make_shared<Connection>();
    if (!ipv4 || !c->socket.connectTo(*ipv4, static_cast<uint16_t>(port), left, cancel) ||
        !c->socket.setNonBlocking()) {
        Socket::cleanup();
        return false;
    }
    Connection* raw = c.get();
    c->callback = std::move(callback);
    c->codec = std::make_unique<PacketCodec>(c->socket, m_impl->numbers,
                                             [raw](ClientEvent&& event) { queueEvent(*raw, std::move(event)); });

    // The previous connection's send thread must have ended before this one numbers messages.
    if (auto previous = m_impl->connection()) {
        m_impl->retire(std::move(previous));
    }
    m_impl->joinRetired(std::chrono::milliseconds(0), false);
    {
        std::lock_guard lock(m_impl->currentLock);
        m_impl->current = c;
    }
    try {
        c->receiver = std::thread(receiveLoop, c);
        c->sender = std::thread(sendLoop, c);
        c->dispatcher = std::thread(dispatchLoop, c);
    } catch (const std::system_error&) {
        releaseWorkers(*c);
        return false;
    }
    return true;
}

bool RequestClient::send(ByteView bytes) {
    const auto c = m_impl->connection();
    if (!c || c->closed) {
        return false;
    }
    std::list<ByteSet> entry(1, ByteSet(bytes));
    {
        std::lock_guard lock(c->sendLock);
        linkAtTail(c->sendQueue, entry);
    }
    c->sendWake.notify_one();
    return true;
}

int RequestClient::status(const ClientEvent* event) const {
    if (event == nullptr || isClosed()) {
        return -1;
    }
    return event->type;
}

bool RequestClient::fetch(const ClientEvent* event, ByteSet& bytes) const {
    if (event == nullptr || event->type == 0 || isClosed()) {
        return false;
    }
    bytes = event->data;
    return true;
}

void RequestClient::disconnect() {
    const auto c = m_impl->connection();
    if (!c || c->closed) {
        return;
    }
    if (t_dispatching == c.get()) {
        releaseWorkers(*c); // its own dispatch thread is joined by the next connect or at the end
        return;
    }
    std::lock_guard life(m_impl->lifecycleLock);
    if (m_impl->connection() != c) {
        return;
    }
    releaseWorkers(*c);
    joinDispatcher(*c, std::chrono::duration_cast<std::chrono::milliseconds>(DISPATCH_GRACE));
}

bool RequestClient::isClosed() const {
    const auto c = m_impl->connection();
    return !c || c->closed;
}

} // namespace qp
