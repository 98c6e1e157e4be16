/*
 * Sends a request's single reply, counting it as in hand on its peer from construction to
 * destruction through beginRequest and endRequest.
 */
#include "server/requests/Reply.h"

#include "server/session/Peer.h"

namespace qp::server {

Reply::Reply(std::shared_ptr<Peer> peer, ByteView cls, ByteView code)
    : m_peer(std::move(peer)), m_cls(cls), m_code(code) {
    m_peer->beginRequest();
}

Reply::~Reply() { m_peer->endRequest(); }

void Reply::send(ByteView data) {
    // A second send returns here, so only the first data reaches the peer.
    if (m_sent) {
        return;
    }
    m_sent = true;
    m_peer->send(m_cls, m_code, data);
}

} // namespace qp::server
