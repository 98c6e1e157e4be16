#pragma once

#include "server/requests/Reply.h"
#include "server/requests/Request.h"
#include "server/requests/ServerContext.h"
#include "server/session/Peer.h"
#include "server/session/Session.h"
#include "text/ByteSet.h"

#include <memory>

namespace qp::server {

// One request on its way through a handler: shared so that asynchronous steps keep it alive.
struct Call {
    ServerContext& ctx;
    std::shared_ptr<Peer> peer;
    std::shared_ptr<Session> session;
    Request request;
    ReplyPtr reply;

    // Whether an id field names the player logged in on this session. The id a request carries
    // is never trusted on its own.
    bool speaksFor(ByteView idField) const;
};

using CallPtr = std::shared_ptr<Call>;

} // namespace qp::server
