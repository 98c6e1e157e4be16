#include "server/requests/RequestRouter.h"

#include "protocol/Envelope.h"
#include "server/log/LogThrottle.h"
#include "server/requests/AccountRequests.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/ContentRequests.h"
#include "server/session/SessionRegistry.h"
#include "server/session/Ticket.h"

#include <spdlog/spdlog.h>

namespace qp::server {
namespace {

// Any peer can send these at will.
LogThrottle g_counterLog;
LogThrottle g_ticketLog;

} // namespace

RequestRouter::RequestRouter(ServerContext& ctx) : m_ctx(ctx) {
    // code -> the value a refused request gets, and its handler
    m_routes = {
        {"00", {"-1", contentRequests::versionInfo}},
        {"01", {"0", accountRequests::registerAccount}},
        {"02", {"0", accountRequests::logIn}},
        {"03", {"-1", contentRequests::announcement}},
        {"04", {"-1", characterRequests::enterGame}},
        {"05", {"0", characterRequests::talentPool}},
        {"06", {"-1", characterRequests::createCharacter}},
        {"07", {"1", characterRequests::attributes}},
        {"08", {"-1", contentRequests::keepAlive}},
        {"60", {"-1", characterRequests::personalInfo}},
        {"61", {"-1", characterRequests::setBodyImage}},
    };
}

void RequestRouter::route(const std::shared_ptr<Peer>& peer, Request request) {
    if (request.cls == envelope::CLASS_CONTROL) {
        if (request.code == "00") {
            openSession(peer);
        }
        return;
    }
    if (request.cls != envelope::CLASS_REQUEST) {
        spdlog::debug("request: class {} dropped", request.cls);
        return;
    }
    const auto route = m_routes.find(request.code);
    if (route == m_routes.end()) {
        spdlog::debug("request: code {} dropped", request.code);
        return;
    }
    auto reply = std::make_shared<Reply>(peer, request.cls, request.code);
    auto session = sessionFor(peer, request);
    if (!session) {
        reply->send(route->second.refusal);
        return;
    }
    if (!session->counters.accept(request.counter)) {
        g_counterLog.warn("request: counter {} refused on session {} (used before or out of range)", request.counter,
                          session->id);
        reply->send(route->second.refusal);
        return;
    }
    route->second.handler(std::make_shared<Call>(Call{m_ctx, peer, std::move(session), std::move(request), reply}));
}

void RequestRouter::openSession(const std::shared_ptr<Peer>& peer) {
    auto reply = std::make_shared<Reply>(peer, envelope::CLASS_CONTROL, "00");
    auto opened = m_ctx.sessions.open(m_ctx.wallClock());
    if (!opened) {
        return; // nothing to answer with: the client waits and reconnects
    }
    if (const auto& previous = peer->session(); previous && previous->peer.lock() == peer) {
        previous->peer.reset(); // the connection now speaks for the new session only
    }
    opened->session->peer = peer;
    peer->setSession(opened->session);
    spdlog::info("session {} opened", opened->session->id);
    reply->send(opened->ticket);
}

std::shared_ptr<Session> RequestRouter::sessionFor(const std::shared_ptr<Peer>& peer, const Request& request) {
    if (!request.hasTrailer || !ticket::wellFormed(request.ticket)) {
        return nullptr;
    }
    if (const auto& current = peer->session()) {
        return current->ticketHash == ticket::hash(request.ticket) ? current : nullptr;
    }
    auto session = m_ctx.sessions.find(request.ticket);
    if (!session) {
        g_ticketLog.warn("request: unknown ticket refused");
        return nullptr;
    }
    session->peer = peer;
    peer->setSession(session);
    spdlog::info("session {} resumed on a new connection", session->id);
    return session;
}

} // namespace qp::server
