#pragma once

#include "server/requests/Call.h"

#include <deque>
#include <map>
#include <unordered_map>

namespace qp::server {

// Routes each decoded request to its handler by class and code, after the session checks:
//  - DF0003 "00" opens a new session on the connection and answers DF0003 "00" with its ticket;
//  - a DF0001 request, and a DF0002 message from a client (chat, probes), must carry the ticket of its connection's
//  session, or, on a connection
//    without one, a ticket the server knows;
//  - each trailer counter is accepted once per session.
// Only a request that passes every check moves a session to its connection (resumes it there).
// A resumed session whose player is not in the world (after a restart of the server, or once its
// old connection's grace is over) puts the character back at its stored place before the request
// is taken, so the others see it arrive and it hears and is heard at once.
// A DF0001 request that fails a check gets its code's refusal value; a DF0002 one is dropped. Unknown classes and codes
// are dropped without a reply. While a ticket is looked up in the database, the connection's later messages wait behind
// it, so each connection's requests are still taken in order.
class RequestRouter {
public:
    // Messages that may wait behind one ticket lookup; a connection that sends more is closed.
    static constexpr std::size_t MAX_HELD = 256;

    explicit RequestRouter(ServerContext& ctx);

    void route(const std::shared_ptr<Peer>& peer, Request request);

private:
    using Handler = void (*)(const CallPtr&);
    struct Route {
        ByteSet refusal;
        Handler handler;
    };

    void dispatch(const std::shared_ptr<Peer>& peer, Request request, bool mayLookUp);
    void openSession(const std::shared_ptr<Peer>& peer);
    void lookUp(const std::shared_ptr<Peer>& peer, Request request);
    // Reads the character of the call's session, puts it at its place, then takes the call.
    void rejoin(CallPtr call, Handler handler);
    // The connection's later messages wait until release() hands them back in order.
    void hold(const std::shared_ptr<Peer>& peer);
    void release(const std::shared_ptr<Peer>& peer, std::deque<Request> later);
    std::deque<Request> takeHeld(const std::shared_ptr<Peer>& peer);

    ServerContext& m_ctx;
    std::map<ByteSet, Route> m_routes;     // DF0001
    std::map<ByteSet, Route> m_pushRoutes; // DF0002 sent by clients
    // Connections waiting for a ticket lookup, with the messages that arrived meanwhile.
    std::unordered_map<Peer*, std::deque<Request>> m_held;
};

} // namespace qp::server
