/*
 * Routes decoded messages to handlers by class and code, and binds each request to a session
 * through its trailer's ticket and counter. A ticket that needs a database lookup, or a resumed
 * session whose player is not present, holds the peer. Later messages from that peer queue in
 * m_held and are replayed in order by release when the pending store work completes. A refused
 * request gets its route's refusal value, and push routes have empty refusals, so their refused
 * messages are dropped. Control code "00" opens a fresh session on the connection.
 */
#include "server/requests/RequestRouter.h"

#include "protocol/Envelope.h"
#include "server/log/LogThrottle.h"
#include "server/requests/AccountRequests.h"
#include "server/requests/BuildingRequests.h"
#include "server/requests/CharacterRequests.h"
#include "server/requests/ContentRequests.h"
#include "server/requests/CultivationRequests.h"
#include "server/requests/GatheringRequests.h"
#include "server/requests/GreatDaoGrowth.h"
#include "server/requests/GreatDaoRequests.h"
#include "server/requests/GrowthRequests.h"
#include "server/requests/ItemRequests.h"
#include "server/requests/PlaceRequests.h"
#include "server/requests/SocialRequests.h"
#include "server/requests/TechniqueGrowth.h"
#include "server/requests/TechniqueRequests.h"
#include "server/requests/TradeRequests.h"
#include "server/session/SessionRegistry.h"
#include "server/session/Ticket.h"
#include "server/social/Social.h"
#include "server/store/StoreQueue.h"
#include "server/store/Stores.h"
#include "server/world/Game.h"

#include <spdlog/spdlog.h>

namespace qp::server {
namespace {

// Any peer can send these at will.
LogThrottle g_counterLog;
// Throttles the warnings about unknown tickets.
LogThrottle g_ticketLog;

} // namespace

// Both tables map a two-byte code to the refusal and the handler. "18" and "24" share one handler,
// and "14" has an empty refusal, so a refused "14" gets no reply.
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
        {"09", {"-1", placeRequests::whereAmI}},
        {"10", {"-1", placeRequests::showPlace}},
        {"11", {"-1", placeRequests::areas}},
        {"46", {"-1", placeRequests::nearby}},
        {"57", {"-1", placeRequests::mayFly}},
        {"58", {"-1", placeRequests::flightDestinations}},
        {"59", {"-1", placeRequests::placeInfo}},
        {"62", {"-1", socialRequests::probedRecord}},
        // items, backpacks and gathering
        {"12", {"-1", gatheringRequests::resources}},
        {"13", {"-1", itemRequests::itemDetail}},
        {"14", {"", itemRequests::attributeExplanation}},
        {"15", {"-1", itemRequests::backpack}},
        {"16", {"-2", gatheringRequests::finishGathering}},
        {"39", {"-2", techniqueRequests::learn}},
        {"56", {"-1", gatheringRequests::startGathering}},
        {"63", {"-1", itemRequests::destroyStack}},
        // techniques
        {"26", {"-1", cultivationRequests::createOffer}},
        {"27", {"-1", cultivationRequests::create}},
        {"28", {"-1", techniqueRequests::list}},
        {"29", {"-1", techniqueRequests::equippable}},
        {"30", {"-1", techniqueRequests::equipped}},
        {"31", {"-1", techniqueRequests::equip}},
        {"32", {"-1", growthRequests::information<TechniqueGrowth>}},
        {"33", {"-1", growthRequests::pourable<TechniqueGrowth>}},
        {"34", {"-1", growthRequests::cultivate<TechniqueGrowth>}},
        {"35", {"-1", growthRequests::breakthroughOffer<TechniqueGrowth>}},
        {"36", {"-1", growthRequests::insightCount<TechniqueGrowth>}},
        {"37", {"-1", growthRequests::breakthrough<TechniqueGrowth>}},
        {"38", {"-1", techniqueRequests::engrave}},
        {"40", {"-1", cultivationRequests::upgrade}},
        {"41", {"-1", techniqueRequests::destroy}},
        {"42", {"-1", techniqueRequests::unequip}},
        // great daos
        {"43", {"-1", greatDaoRequests::list}},
        {"44", {"-1", greatDaoRequests::createOffer}},
        {"45", {"-1", greatDaoRequests::create}},
        {"49", {"-1", growthRequests::information<GreatDaoGrowth>}},
        {"50", {"-1", growthRequests::pourable<GreatDaoGrowth>}},
        {"51", {"-1", growthRequests::cultivate<GreatDaoGrowth>}},
        {"52", {"-1", growthRequests::breakthroughOffer<GreatDaoGrowth>}},
        {"53", {"-1", growthRequests::insightCount<GreatDaoGrowth>}},
        {"54", {"-1", growthRequests::breakthrough<GreatDaoGrowth>}},
        {"55", {"-1", greatDaoRequests::dissipate}},
        // buildings: foundations and annexes
        {"17", {"-1", buildingRequests::openFoundation}},
        {"18", {"-1", buildingRequests::ownedCount}},
        {"19", {"-1", buildingRequests::pourIntoFoundation}},
        {"20", {"-1", buildingRequests::withdrawFromFoundation}},
        {"21", {"-1", buildingRequests::createBuilding}},
        {"22", {"-1", buildingRequests::chooseAnnex}},
        {"23", {"-1", buildingRequests::openAnnex}},
        {"24", {"-1", buildingRequests::ownedCount}},
        {"25", {"-1", buildingRequests::pourIntoAnnex}},
        // face-to-face trade
        {"47", {"-1", tradeRequests::contents}},
        {"48", {"-1", tradeRequests::stackQuantity}},
    };
    // DF0002 from clients: no reply; a refused one is dropped.
    // clang-format off
    m_pushRoutes = {
        {"02", {"", socialRequests::chat}},
        {"12", {"", socialRequests::probe}},
        {"13", {"", socialRequests::answerProbe}},
        {"03", {"", tradeRequests::invite}},
        {"05", {"", tradeRequests::answer}},
        {"07", {"", tradeRequests::cancel}},
        {"08", {"", tradeRequests::offer}},
        {"09", {"", tradeRequests::withdraw}},
        {"10", {"", tradeRequests::confirm}},
        {"11", {"", tradeRequests::summary}},
    };
    // clang-format on
}

void RequestRouter::route(const std::shared_ptr<Peer>& peer, Request request) {
    // A peer with a held entry, even one with an empty queue, queues every new message instead of
    // dispatching it. This keeps order behind the pending lookup or rejoin.
    if (const auto held = m_held.find(peer.get()); held != m_held.end()) {
        // MAX_HELD caps the queue. Past it, the message is dropped and the connection is closed
        // after sending what it has.
        if (held->second.size() >= MAX_HELD) {
            g_counterLog.warn("request: more than {} messages behind a ticket lookup, connection closed", MAX_HELD);
            peer->closeAfterSending();
            return;
        }
        held->second.push_back(std::move(request));
        return;
    }
    dispatch(peer, std::move(request), true);
}

void RequestRouter::dispatch(const std::shared_ptr<Peer>& peer, Request request, bool mayLookUp) {
    // Control messages need no session, and only code "00" does anything.
    if (request.cls == envelope::CLASS_CONTROL) {
        if (request.code == "00") {
            openSession(peer);
        }
        return;
    }
    const bool fromClient = request.cls == envelope::CLASS_PUSH;
    if (request.cls != envelope::CLASS_REQUEST && !fromClient) {
        spdlog::debug("request: class {} dropped", request.cls);
        return;
    }
    // Push messages use the push table and requests the main one. An unknown code is dropped
    // without any reply.
    const auto& routes = fromClient ? m_pushRoutes : m_routes;
    const auto route = routes.find(request.code);
    if (route == routes.end()) {
        spdlog::debug("request: code {} dropped", request.code);
        return;
    }
    std::shared_ptr<Session> session;
    // With no trailer or a malformed ticket, the session stays null and the request is refused
    // below.
    if (request.hasTrailer && ticket::wellFormed(request.ticket)) {
        if (const auto& current = peer->session()) {
            // A connection already bound to a session accepts only that session's ticket, compared
            // by hash. Any other ticket is refused, even one valid elsewhere.
            if (current->ticketHash == ticket::hash(request.ticket)) {
                session = current;
            }
        } else {
            // An unbound connection tries the sessions in memory first. A miss on the first pass
            // goes to the database through lookUp, and a miss on the replay (mayLookUp false) is
            // refused.
            session = m_ctx.sessions.findInMemory(request.ticket);
            if (!session && mayLookUp) {
                lookUp(peer, std::move(request));
                return;
            }
            if (!session) {
                g_ticketLog.warn("request: unknown ticket refused");
            }
        }
    }
    // Created only after the lookup branch, so a request sent to lookUp gets its Reply when it is
    // dispatched again.
    auto reply = std::make_shared<Reply>(peer, request.cls, request.code);
    const auto refuse = [&] {
        // An empty refusal value sends nothing, so the Reply is dropped unsent.
        if (!route->second.refusal.empty()) {
            reply->send(route->second.refusal);
        }
    };
    if (!session) {
        refuse();
        return;
    }
    // The counter is accepted before any binding, so a counter used before cannot move a session
    // onto this connection.
    if (!session->counters.accept(request.counter)) {
        g_counterLog.warn("request: counter {} refused on session {} (used before or out of range)", request.counter,
                          session->id);
        refuse();
        return;
    }
    session->lastUsed = Peer::Clock::now();
    const int64_t playerId = session->playerId;
    // resumed is true when the session came from its ticket rather than from this peer's own
    // binding.
    const bool resumed = peer->session() != session;
    if (resumed) {
        // Every check passed: the session speaks through this connection from now on.
        session->peer = peer;
        peer->setSession(session);
        spdlog::info("session {} resumed on a new connection", session->id);
    }
    auto call = std::make_shared<Call>(Call{m_ctx, peer, std::move(session), std::move(request), reply});
    // A resumed player with no presence is rejoined first, so the handler runs after presence is
    // restored. The handler still runs when the character cannot be read.
    if (resumed && playerId > 0 && !m_ctx.social.presence.find(playerId)) {
        rejoin(std::move(call), route->second.handler);
        return;
    }
    if (playerId > 0) {
        m_ctx.social.presence.heard(playerId, peer);
    }
    route->second.handler(call);
}

void RequestRouter::hold(const std::shared_ptr<Peer>& peer) {
    // operator[] creates an empty queue, and that entry alone makes route() queue later messages.
    m_held[peer.get()];
    // The reply to come keeps a stopping server waiting for this request.
    peer->beginRequest();
}

std::deque<Request> RequestRouter::takeHeld(const std::shared_ptr<Peer>& peer) {
    std::deque<Request> later;
    if (const auto held = m_held.find(peer.get()); held != m_held.end()) {
        // Moving the queue out and erasing the entry lets route() dispatch again at once.
        later = std::move(held->second);
        m_held.erase(held);
    }
    return later;
}

void RequestRouter::release(const std::shared_ptr<Peer>& peer, std::deque<Request> later) {
    // Ends the beginRequest from hold, then replays queued messages in order until one of them
    // holds the peer again.
    peer->endRequest();
    while (!later.empty() && !m_held.count(peer.get())) {
        Request next = std::move(later.front());
        later.pop_front();
        route(peer, std::move(next));
    }
    if (!later.empty()) {
        // Held again (a message that looks up or rejoins): the rest waits behind it.
        auto& held = m_held[peer.get()];
        // What is left goes in front of anything queued by the new hold, so the original order
        // survives.
        held.insert(held.begin(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
    }
}

void RequestRouter::lookUp(const std::shared_ptr<Peer>& peer, Request request) {
    hold(peer);
    const ByteSet ticket = request.ticket;
    // The callback ignores its argument and dispatches again with mayLookUp false, so a ticket the
    // database lacks is refused instead of looked up again.
    m_ctx.sessions.find(ticket, [this, peer, request = std::move(request)](std::shared_ptr<Session>) mutable {
        // The queue is taken before dispatch, so a rejoin started by the replay makes a fresh
        // hold, and release puts the taken messages behind it.
        std::deque<Request> later = takeHeld(peer);
        // The session, if the database had it, is in memory now.
        dispatch(peer, std::move(request), false);
        release(peer, std::move(later));
    });
}

void RequestRouter::rejoin(CallPtr call, Handler handler) {
    const std::shared_ptr<Peer> peer = call->peer;
    hold(peer);
    const int64_t playerId = call->session->playerId;
    // The character is read on the store's thread. The completion checks the session again,
    // because the player may have logged in elsewhere or the peer may have closed meanwhile.
    m_ctx.store.run<std::optional<StoredCharacter>>(
        [playerId](Stores& stores) { return stores.characters.find(playerId); },
        [this, call = std::move(call), handler, playerId](std::optional<std::optional<StoredCharacter>> found) {
            const auto& peer = call->peer;
            std::deque<Request> later = takeHeld(peer);
            // Still the player's connection (no login elsewhere, not closed meanwhile).
            if (found && *found && call->session->playerId == playerId && call->session->peer.lock() == peer &&
                peer->isOpen()) {
                const StoredCharacter& c = **found;
                const World::Place& place = m_ctx.game.world().placeOrStart(std::string(c.place));
                m_ctx.social.presence.arrive(playerId, c.name, c.race, place.key, peer);
            }
            // The handler runs whether or not presence was restored, so the request always gets
            // its answer.
            handler(call);
            release(peer, std::move(later));
        });
}

void RequestRouter::openSession(const std::shared_ptr<Peer>& peer) {
    auto reply = std::make_shared<Reply>(peer, envelope::CLASS_CONTROL, "00");
    auto opened = m_ctx.sessions.open();
    // The previous session is detached only while it still points at this peer, so a session
    // already resumed elsewhere keeps its new connection.
    if (const auto& previous = peer->session(); previous && previous->peer.lock() == peer) {
        previous->peer.reset(); // the connection now speaks for the new session only
    }
    opened.session->peer = peer;
    peer->setSession(opened.session);
    spdlog::debug("session opened");
    // The answer is the new session's ticket, which later requests carry in their trailer.
    reply->send(opened.ticket);
}

} // namespace qp::server
