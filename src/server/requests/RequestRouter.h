#pragma once

#include "server/requests/Call.h"

#include <map>

namespace qp::server {

// Routes each decoded request to its handler by class and code, after the session checks:
//  - DF0003 "00" opens a new session on the connection and answers DF0003 "00" with its ticket;
//  - a DF0001 request must carry the ticket of its connection's session, or, on a connection
//    without one, a ticket the server knows (the session is resumed there);
//  - each trailer counter is accepted once per session.
// A request that fails a check gets its code's refusal value. Unknown classes and codes are
// dropped without a reply.
class RequestRouter {
public:
    explicit RequestRouter(ServerContext& ctx);

    void route(const std::shared_ptr<Peer>& peer, Request request);

private:
    struct Route {
        ByteSet refusal;
        void (*handler)(const CallPtr&);
    };

    void openSession(const std::shared_ptr<Peer>& peer);
    std::shared_ptr<Session> sessionFor(const std::shared_ptr<Peer>& peer, const Request& request);

    ServerContext& m_ctx;
    std::map<ByteSet, Route> m_routes;
};

} // namespace qp::server
